/*
 * Converts between the amount field's yuan text and whole fen, and works out from an account
 * whether and how much can be withdrawn. The amounts stay integers, so parsing involves no
 * rounding. The check and the maximum share one step constant: when the check passes, the maximum
 * is at least one step.
 */
#include "companion_withdrawal.h"

#include <QRegularExpression>
#include <algorithm>

namespace orvat {

namespace {

// 10^12 fen has 13 digits; any longer number is above the cap.
constexpr qsizetype kMaxDigits = 13;

} // namespace

std::optional<qint64> companionWithdrawalMinor(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
    // \d alone would take other scripts' digits too.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Two decimals make the joined digits fen: "12.5" becomes "12" and "50", so 1250, and "12"
    // becomes 1200.
    while (fraction.size() < 2)
        fraction.append(QLatin1Char('0'));
    QString digits = whole + fraction;
    // Leading zeros are dropped before the length test, so "00000000000005" still counts as 500
    // fen; a text of zeros alone becomes "0".
    const qsizetype firstSignificant = digits.indexOf(QRegularExpression(QStringLiteral("[^0]")));
    digits = firstSignificant < 0 ? QStringLiteral("0") : digits.mid(firstSignificant);
    if (digits.size() > kMaxDigits)
        return std::nullopt;
    bool ok = false;
    const qint64 minor = digits.toLongLong(&ok);
    if (!ok || minor > kCompanionWithdrawalCapMinor)
        return std::nullopt;
    return minor;
}

bool companionWithdrawalAllowed(const CompanionAccount &account)
{
    return account.cashChannelEnabled && !account.withdrawalRestricted &&
           !account.withdrawalUsedToday &&
           account.availableCashMinor >= kCompanionWithdrawalStepMinor &&
           account.cashDebtMinor == 0;
}

qint64 companionWithdrawalMaximumMinor(const CompanionAccount &account)
{
    const qint64 cash =
        std::clamp<qint64>(account.availableCashMinor, 0, kCompanionWithdrawalCapMinor);
    // Integer division drops the part step: 25999 fen gives 20000, and 9999 gives 0.
    return cash / kCompanionWithdrawalStepMinor * kCompanionWithdrawalStepMinor;
}

QString companionWithdrawalYuan(qint64 minor)
{
    return QStringLiteral("%1.%2").arg(minor / 100).arg(minor % 100, 2, 10, QLatin1Char('0'));
}

} // namespace orvat
