/*
 * Normalizes mainland mobile numbers, masks them and builds the labels shown for contact matches.
 * Masking rests on normalizeContactPhone, so each accepted spelling of a number gives the same
 * masked form.
 */
#include "friend_contact.h"

#include <QRegularExpression>

namespace orvat {

namespace {

QString labelOf(const QString &shownName, const QString &maskedPhone)
{
    QString label = QStringLiteral("通讯录：");
    if (!shownName.isEmpty())
        label += shownName + QStringLiteral(" · ");
    return label + maskedPhone;
}

} // namespace

QString ContactFriendMatch::contactLabel() const
{
    // Both fields are printed as stored; no masking happens at this point.
    return labelOf(contactName, maskedPhone);
}

std::optional<QString> normalizeContactPhone(const QString &raw)
{
    static const QRegularExpression separators(QStringLiteral("[\\s\\-()]"));
    static const QRegularExpression national(QStringLiteral("^1\\d{10}$"));
    static const QRegularExpression mobile(QStringLiteral("^\\+861[3-9]\\d{9}$"));
    QString phone = raw.trimmed();
    phone.remove(separators);
    // The order matters: separators go first, so "00 86 138-0000-0001" becomes "+8613800000001".
    // Digits starting with 86 but lacking "+" or "00" match neither pattern below and give none.
    if (phone.startsWith(QLatin1String("00")))
        phone = QLatin1Char('+') + phone.mid(2);
    if (national.match(phone).hasMatch())
        phone.prepend(QLatin1String("+86"));
    if (!mobile.match(phone).hasMatch())
        return std::nullopt;
    return phone;
}

QString maskContactPhone(const QString &raw)
{
    const std::optional<QString> phone = normalizeContactPhone(raw);
    if (!phone)
        return QStringLiteral("号码已隐藏");
    // Drops "+86", leaving 11 digits; keeping the first 3 and last 4 hides the middle 4, as in
    // "138****0001".
    const QString digits = phone->mid(3);
    return digits.left(3) + QLatin1String("****") + digits.right(4);
}

QString contactShownName(const QString &name)
{
    static const QRegularExpression mobileInText(
        QStringLiteral("(?:\\+86[ -]*)?1[3-9]\\d[ -]*\\d{4}[ -]*\\d{4}"));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || normalizeContactPhone(trimmed))
        return {};
    QString shown;
    qsizetype copied = 0;
    for (auto it = mobileInText.globalMatch(trimmed); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += trimmed.mid(copied, match.capturedStart() - copied);
        // Whatever the pattern captures also normalizes, so this yields digits with stars, not the
        // fallback text. "Li +86 138 0000 0001 work" becomes "Li 138****0001 work".
        shown += maskContactPhone(match.captured());
        copied = match.capturedEnd();
    }
    shown += trimmed.mid(copied);
    return shown;
}

QString contactDisplayName(const QString &name, const QString &phone)
{
    return labelOf(contactShownName(name), maskContactPhone(phone));
}

} // namespace orvat
