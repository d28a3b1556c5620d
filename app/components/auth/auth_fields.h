#pragma once

#include <QString>

class QWidget;

namespace orvat {

class PasswordVisibilityButton;

class AuthLineField;

// The fields the signed-out forms share, all underlined. Keys become object
// names of the editor and of its underlined box.
struct AuthFieldKeys
{
    QString field;
    QString underline;
};

// "+86" in front, a phone number of at most 11 characters.
AuthLineField *makePhoneField(const AuthFieldKeys &keys = {},
                              const QString &hint = QStringLiteral("手机号码"));
// Digits only, at most 6, with `trailing` (the code button) at its end.
AuthLineField *makeCodeField(const QString &hint, QWidget *trailing,
                             const AuthFieldKeys &keys = {});
// Masked, at most 64, with an optional eye button at its end that shows and
// hides the password.
AuthLineField *makePasswordField(const QString &hint, PasswordVisibilityButton *eye = nullptr,
                                 const AuthFieldKeys &keys = {});

} // namespace orvat
