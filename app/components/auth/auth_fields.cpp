/*
 * Makes the phone, code and password inputs by filling in the options of one common field type, so
 * limits and decoration are set here and behaviour lives in AuthLineField. Each call returns a new
 * field without a parent, which the caller must place in a layout or give an owner.
 */
#include "auth_fields.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "auth_line_field.h"
#include "auth_style.h"
#include "password_visibility_button.h"

#include <QLabel>

namespace orvat {

namespace {

// A plain label in front of the input, so the prefix is not part of what the user types.
QWidget *countryCode()
{
    auto *label = new OrvatLabel(QStringLiteral("+86"));
    label->setObjectName(QStringLiteral("auth_country_code"));
    label->setFont(orvatFont(17, 500));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, AuthStyle::text);
    label->setPalette(p);
    return label;
}

} // namespace

AuthLineField *makePhoneField(const AuthFieldKeys &keys, const QString &hint)
{
    AuthLineFieldOptions options;
    options.hint = hint;
    options.leading = countryCode();
    options.kind = AuthInputKind::Phone;
    // Eleven digits, the length of a mainland China mobile number without the +86 prefix.
    options.maxLength = 11;
    options.underlined = true;
    options.fieldKey = keys.field;
    options.underlineKey = keys.underline;
    return new AuthLineField(options);
}

AuthLineField *makeCodeField(const QString &hint, QWidget *trailing, const AuthFieldKeys &keys)
{
    AuthLineFieldOptions options;
    options.hint = hint;
    options.trailing = trailing;
    options.kind = AuthInputKind::Digits;
    options.maxLength = 6;
    options.underlined = true;
    options.fieldKey = keys.field;
    options.underlineKey = keys.underline;
    return new AuthLineField(options);
}

AuthLineField *makePasswordField(const QString &hint, PasswordVisibilityButton *eye,
                                 const AuthFieldKeys &keys)
{
    AuthLineFieldOptions options;
    options.hint = hint;
    options.trailing = eye;
    // Starts hidden; without an eye button nothing here ever unmasks it.
    options.masked = true;
    options.maxLength = 64;
    options.underlined = true;
    options.fieldKey = keys.field;
    options.underlineKey = keys.underline;
    auto *field = new AuthLineField(options);
    if (eye) {
        // The button only asks, and this handler updates button and field together so they agree:
        // toggleRequested(true) shows the eye as open and calls setMasked(false). Using the field
        // as context ends the connection when the field is destroyed.
        QObject::connect(eye, &PasswordVisibilityButton::toggleRequested, field,
                         [eye, field](bool shown) {
                             eye->setShown(shown);
                             field->setMasked(!shown);
                         });
    }
    return field;
}

} // namespace orvat
