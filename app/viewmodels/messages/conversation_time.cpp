/*
 * Turns a timestamp into a short label by counting the local calendar days between it and the
 * given now.
 */
#include "conversation_time.h"

#include <array>

namespace orvat {

QString conversationWeekdayName(int dayOfWeek)
{
    static const std::array<const char *, 7> names{"星期一", "星期二", "星期三", "星期四",
                                                   "星期五", "星期六", "星期日"};
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromUtf8(names[size_t(dayOfWeek - 1)]);
}

QString formatConversationTime(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return {};
    const QDateTime local = time->toLocalTime();
    const QDate day = local.date();
    // Dates are compared, not elapsed hours: 23:59 seen at 00:01 is one day back and reads as
    // yesterday.
    const qint64 daysBack = day.daysTo(now.toLocalTime().date());
    if (daysBack == 0)
        return local.toString(QStringLiteral("HH:mm"));
    if (daysBack == 1)
        return QStringLiteral("昨天");
    if (daysBack >= 2 && daysBack <= 6)
        return conversationWeekdayName(day.dayOfWeek());
    // Also reached by a date after today, where daysBack is negative.
    return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

} // namespace orvat
