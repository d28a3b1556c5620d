#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Beijing time is UTC plus 8 hours, always (no daylight saving, no time-zone
// database).

// The Beijing wall clock of `instant`, as a date and a time of day.
QDate companionBeijingDate(const QDateTime &instant);
QTime companionBeijingClock(const QDateTime &instant);
// The true UTC instant of a Beijing date and clock time.
QDateTime companionUtcFromBeijing(QDate date, QTime time);

// What the picker opens at: the initial instant in Beijing time, or Beijing
// now plus one day; dates from Beijing today to 365 days later.
struct CompanionPickTimeStart
{
    QDate initialDate;
    QTime initialTime;
    QDate firstDate;
    QDate lastDate;
};
CompanionPickTimeStart companionPickTimeStart(const std::optional<QDateTime> &initial,
                                              const QDateTime &nowUtc);

// A Beijing date, then a time ("选择时间"); resolves with the UTC instant, or
// nothing when either is cancelled. "Now" comes from the app's clock.
QCoro::Task<std::optional<QDateTime>>
companionPickTime(const QWidget *context, std::optional<QDateTime> initial = std::nullopt);

} // namespace orvat
