#include "input_validators.h"

#include <QRegularExpression>

namespace orvat::InputValidators {

namespace {

// anchoredPattern() ends in \z, so a final line break never slips through.
// [0-9] rather than \d keeps the digits ASCII whatever the options.
const QRegularExpression &mobilePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("1[3-9][0-9]{9}")));
    return pattern;
}

const QRegularExpression &smsCodePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    return pattern;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool isMobile(const QString &text)
{
    return mobilePattern().match(text.trimmed()).hasMatch();
}

bool isSmsCode(const QString &text)
{
    return smsCodePattern().match(text).hasMatch();
}

bool isPassword(const QString &text)
{
    if (text.size() < 8 || text.size() > 64)
        return false;
    return std::any_of(text.begin(), text.end(), isAsciiLetter) &&
           std::any_of(text.begin(), text.end(), isAsciiDigit);
}

} // namespace orvat::InputValidators
