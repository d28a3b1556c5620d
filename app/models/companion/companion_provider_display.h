#pragma once

#include "companion_booking.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// How the service person's pages show an order's time and size, always in
// Beijing time whatever the device's zone.

// The instant in UTC plus 8 hours: a value whose fields read as Beijing time.
QDateTime companionShanghaiDate(const QDateTime &instant);
// Today's date in Beijing at `now`.
QDate companionShanghaiToday(const QDateTime &now);
// "M月d日" of the Beijing date; "日期待确认" for none.
QString companionServiceDate(const std::optional<QDateTime> &instant);
// "M月d日" of a calendar date (the date filter's label).
QString companionServiceDateLabel(QDate date);
// "HH:mm" in Beijing time; "待确认" for none.
QString companionServiceClock(const std::optional<QDateTime> &instant);
// "2位成人", and " · 1位儿童" when children come along.
QString companionServicePeople(const CompanionBooking &booking);
// The service's length: from `end_at` minus `start_at` when both are known,
// else `duration_minutes`; "2小时" when it is whole hours, "90分钟" otherwise,
// empty when it is not above 0.
QString companionServiceHours(const CompanionBooking &booking);

// One cell of the workbench counts: the integer under `key` of the
// dashboard's `counts` object as a whole number, or "—" when it is missing
// (or `counts` is no object).
QString companionDashboardCount(const Json &dashboard, const char *key);

} // namespace orvat
