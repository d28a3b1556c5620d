/*
 * Formats fen amounts and instants as display text, using integer arithmetic and a fixed Beijing
 * offset.
 */
#include "companion_display.h"

namespace orvat {

QString companionMoney(qint64 fen)
{
    // The magnitude as unsigned, so the most negative amount does not overflow.
    const bool negative = fen < 0;
    // Unsigned subtraction from zero yields the magnitude: -5 becomes 5, then 0 yuan and 05 fen.
    const quint64 magnitude = negative ? quint64(0) - quint64(fen) : quint64(fen);
    QString text = QStringLiteral("¥");
    if (negative)
        text += QLatin1Char('-');
    text += QString::number(magnitude / 100);
    text += QLatin1Char('.');
    text += QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return text;
}

QDateTime companionBeijingWallTime(const QDateTime &instant)
{
    // The result is shifted, so use it for its fields and not for comparison with real instants.
    return instant.toUTC().addSecs(8 * 3600);
}

QString companionTime(const std::optional<QDateTime> &instant)
{
    if (!instant || !instant->isValid())
        return QStringLiteral("待确认");
    return companionBeijingWallTime(*instant).toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral("（北京时间）");
}

} // namespace orvat
