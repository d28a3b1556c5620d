#pragma once

#include "app/models/companion/companion_provider.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// How the schedule reads its entries, always in Beijing time.

// A declared range the person takes bookings in; any other kind is taken.
bool companionCalendarAvailable(const CompanionCalendarEntry &entry);
// Whether `entry` overlaps the Beijing day `day`: it has both times, starts
// before the day's end and ends after its start.
bool companionCalendarOnDay(const CompanionCalendarEntry &entry, QDate day);
// Which kinds each day of the month of `month` holds, in one pass over the
// entries (each visits only the days it overlaps); days with none are absent.
struct CompanionDayKinds
{
    bool available = false;
    bool reserved = false;
};
QHash<QDate, CompanionDayKinds>
companionCalendarMonthKinds(const QList<CompanionCalendarEntry> &all, QDate month);
// The entries of `day`, by start time (one without a start first).
QList<CompanionCalendarEntry> companionCalendarDayEntries(const QList<CompanionCalendarEntry> &all,
                                                          QDate day);
// For a declared range from one Beijing midnight to a later one: "2026年5月1日
// 至 2026年5月3日（全天）" (the end is exclusive); empty otherwise.
QString companionCalendarWholeDayLabel(const CompanionCalendarEntry &entry);
// The card's time: the whole-day label when there is one, otherwise the two
// clocks, with the end's date before its clock when it falls on another day.
QString companionCalendarTimeText(const CompanionCalendarEntry &entry);

// "2026年5月1日".
QString companionCalendarFullDate(QDate day);
// "2026年5月".
QString companionCalendarMonthLabel(QDate month);
// "5月1日（周五）".
QString companionCalendarDayTitle(QDate day);

// One month laid out in whole weeks: the blanks before the first day and
// the number of cells (a multiple of 7, at most 42).
struct CompanionMonthLayout
{
    int leadingBlanks = 0;
    int cellCount = 0;
};
CompanionMonthLayout companionMonthLayout(QDate month, Qt::DayOfWeek firstDayOfWeek);

// The choice of a date range in the range sheet: the first tap picks the
// start, the next ones the end.
class CompanionDateRangeChoice
{
public:
    // `initial` is clamped into [first, last].
    CompanionDateRangeChoice(QDate first, QDate initial, QDate last);

    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    QDate initial() const { return m_initial; }
    std::optional<QDate> start() const { return m_start; }
    std::optional<QDate> end() const { return m_end; }
    // Whether the next tap picks the end.
    bool picksEnd() const { return m_picksEnd; }

    // The start field: the next tap picks the start.
    void pickStart();
    // The end field: the next tap picks the end when a start exists.
    void pickEnd();
    // A day cell; ignored when the day may not be tapped.
    void tap(QDate day);
    bool canTap(QDate day) const;

    // The days from start to end, both counted; 0 without an end.
    int dayCount() const;
    // "已选 3 天 · 含首尾日期，全天可接", "请选择开始日期" or "请选择结束日期".
    QString statusText() const;

private:
    QDate m_first;
    QDate m_last;
    QDate m_initial;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    bool m_picksEnd = false;
};

} // namespace orvat
