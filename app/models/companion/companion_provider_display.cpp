/*
 * Formats times, party size, service length and workbench counts for the service person's pages.
 * Instants go through companionShanghaiDate() before a date or clock is taken from them, and
 * missing values become placeholder texts, or an empty string for the length.
 */
#include "companion_provider_display.h"

#include "companion_display.h"
#include "companion_json.h"

namespace orvat {

QDateTime companionShanghaiDate(const QDateTime &instant)
{
    return companionBeijingWallTime(instant);
}

QDate companionShanghaiToday(const QDateTime &now)
{
    return companionShanghaiDate(now).date();
}

QString companionServiceDate(const std::optional<QDateTime> &instant)
{
    if (!instant || !instant->isValid())
        return QStringLiteral("日期待确认");
    // The shift must come before date(): 17:30 UTC on 1 May is 01:30 on 2 May in Beijing, giving
    // "5月2日".
    return companionServiceDateLabel(companionShanghaiDate(*instant).date());
}

QString companionServiceDateLabel(QDate date)
{
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

QString companionServiceClock(const std::optional<QDateTime> &instant)
{
    if (!instant || !instant->isValid())
        return QStringLiteral("待确认");
    return companionShanghaiDate(*instant).toString(QStringLiteral("HH:mm"));
}

QString companionServicePeople(const CompanionBooking &booking)
{
    QString text = QString::number(booking.adults) + QStringLiteral("位成人");
    if (booking.children > 0)
        text +=
            QStringLiteral(" · ") + QString::number(booking.children) + QStringLiteral("位儿童");
    return text;
}

QString companionServiceHours(const CompanionBooking &booking)
{
    qint64 minutes = booking.durationMinutes;
    // Two valid times override durationMinutes even if the result is not positive. Division drops
    // spare seconds: 09:00 to 11:30 is 9000 seconds, so 150 and "150分钟", while 7199 seconds gives
    // "119分钟".
    if (booking.startAt && booking.endAt && booking.startAt->isValid() && booking.endAt->isValid())
        minutes = booking.startAt->secsTo(*booking.endAt) / 60;
    if (minutes <= 0)
        return QString();
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + QStringLiteral("小时");
    return QString::number(minutes) + QStringLiteral("分钟");
}

QString companionDashboardCount(const Json &dashboard, const char *key)
{
    const Json &counts = companionField(dashboard, "counts");
    if (!counts.is_object())
        return QStringLiteral("—");
    const Json &value = companionField(counts, key);
    // A null count shows a dash, whereas a real 0 shows "0".
    if (value.is_null())
        return QStringLiteral("—");
    return QString::number(companionInt(value));
}

} // namespace orvat
