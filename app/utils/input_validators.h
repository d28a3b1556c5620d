#pragma once

#include <QString>

namespace orvat::InputValidators {

// Digits and letters here are ASCII only: a full-width or Arabic-Indic digit
// never passes.

// A mainland mobile number: 11 digits, "1" then 3 to 9; surrounding blanks allowed.
bool isMobile(const QString &text);
// Exactly six digits, nothing else.
bool isSmsCode(const QString &text);
// 8 to 64 UTF-16 code units with at least one letter and one digit.
bool isPassword(const QString &text);

} // namespace orvat::InputValidators
