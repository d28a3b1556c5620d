/*
 * Picks a message's time label by counting calendar days between it and now, both in the given
 * zone.
 */
#include "system_message_time.h"

#include "app/viewmodels/messages/conversation_time.h"

namespace orvat {

QString formatSystemMessageTime(const std::optional<QDateTime> &time, const QDateTime &now,
                                const QTimeZone &zone)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime local = time->toTimeZone(zone);
    const QDate day = local.date();
    const QDate today = now.toTimeZone(zone).date();
    // Dates are compared, not hours: 23:50 seen at 00:10 is one day back. A future day gives a
    // negative count, so it passes the checks below and is shown as a date.
    const qint64 daysBack = day.daysTo(today);
    if (daysBack == 0)
        return local.toString(QStringLiteral("HH:mm"));
    if (daysBack == 1)
        return QStringLiteral("昨天");
    if (daysBack >= 2 && daysBack <= 6)
        return conversationWeekdayName(day.dayOfWeek());
    if (day.year() == today.year())
        return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
    return QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace orvat
