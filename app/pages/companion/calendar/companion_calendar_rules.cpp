/*
 * Turns calendar entries into what a month grid and a day list show, and holds the tap logic for
 * choosing a date range. The entry functions keep no state and share one overlap test, so a day's
 * marks and its list agree on which entries belong to it. Text for an entry first tries a
 * whole-day label and falls back to clock times. The range choice is a small state machine: a
 * start is set before an end, and setting a new start discards the old end.
 */
#include "companion_calendar_rules.h"

#include "app/api/companion/companion_provider_month.h"
#include "app/models/companion/companion_provider_display.h"

#include <algorithm>

namespace orvat {

namespace {

bool atBeijingMidnight(const QDateTime &instant)
{
    return companionShanghaiDate(instant).time() == QTime(0, 0);
}

// An optional can be filled and still hold an invalid QDateTime, so both are checked before
// dereferencing.
bool valid(const std::optional<QDateTime> &instant)
{
    return instant && instant->isValid();
}

// Monday first, matching QDate::dayOfWeek(), which numbers Monday 1 to Sunday 7.
const QString kWeekdays[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                             QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                             QStringLiteral("日")};

} // namespace

bool companionCalendarAvailable(const CompanionCalendarEntry &entry)
{
    return entry.kind == QLatin1String("available");
}

bool companionCalendarOnDay(const CompanionCalendarEntry &entry, QDate day)
{
    if (!valid(entry.startAt) || !valid(entry.endAt))
        return false;
    const QDateTime dayStart = companionBeijingDayStart(day);
    // Both comparisons are strict, so an entry from 22:00 on 1 May to 00:00 on 2 May is on 1 May
    // only.
    return *entry.startAt < dayStart.addSecs(24 * 3600) && *entry.endAt > dayStart;
}

QHash<QDate, CompanionDayKinds>
companionCalendarMonthKinds(const QList<CompanionCalendarEntry> &all, QDate month)
{
    const QDate first = companionMonthOf(month);
    const QDate last = first.addMonths(1).addDays(-1);
    QHash<QDate, CompanionDayKinds> kinds;
    for (const CompanionCalendarEntry &entry : all) {
        if (!valid(entry.startAt) || !valid(entry.endAt))
            continue;
        // Only the days between its two dates can hold it; each is checked
        // by the rule itself, so odd entries (no length, reversed) agree too.
        const QDate startDay = companionShanghaiDate(*entry.startAt).date();
        const QDate endDay = companionShanghaiDate(*entry.endAt).date();
        // Clips the walk to the month and puts reversed dates in order. An entry wholly outside
        // the month gives from > to, so the loop does not run.
        const QDate from = std::max(first, std::min(startDay, endDay));
        const QDate to = std::min(last, std::max(startDay, endDay));
        const bool available = companionCalendarAvailable(entry);
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            if (!companionCalendarOnDay(entry, day))
                continue;
            // operator[] inserts the day, so it must come after the overlap test to keep empty
            // days out of the hash. One day can end up with both flags set.
            CompanionDayKinds &kind = kinds[day];
            if (available)
                kind.available = true;
            else
                kind.reserved = true;
        }
    }
    return kinds;
}

QList<CompanionCalendarEntry> companionCalendarDayEntries(const QList<CompanionCalendarEntry> &all,
                                                          QDate day)
{
    QList<CompanionCalendarEntry> entries;
    for (const CompanionCalendarEntry &entry : all)
        if (companionCalendarOnDay(entry, day))
            entries.append(entry);
    // Entries with equal starts keep their input order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CompanionCalendarEntry &a, const CompanionCalendarEntry &b) {
                         if (!valid(a.startAt) || !valid(b.startAt))
                             return !valid(a.startAt) && valid(b.startAt);
                         return *a.startAt < *b.startAt;
                     });
    return entries;
}

QString companionCalendarWholeDayLabel(const CompanionCalendarEntry &entry)
{
    if (!companionCalendarAvailable(entry) || !valid(entry.startAt) || !valid(entry.endAt))
        return QString();
    if (!atBeijingMidnight(*entry.startAt) || !atBeijingMidnight(*entry.endAt) ||
        *entry.endAt <= *entry.startAt)
        return QString();
    const QDate first = companionShanghaiDate(*entry.startAt).date();
    // The end is exclusive: 1 May 00:00 to 4 May 00:00 reads as 1 to 3 May.
    const QDate last = companionShanghaiDate(*entry.endAt).date().addDays(-1);
    return companionCalendarFullDate(first) + QStringLiteral(" 至 ") +
           companionCalendarFullDate(last) + QStringLiteral("（全天）");
}

QString companionCalendarTimeText(const CompanionCalendarEntry &entry)
{
    const QString whole = companionCalendarWholeDayLabel(entry);
    if (!whole.isEmpty())
        return whole;
    QString end = companionServiceClock(entry.endAt);
    if (valid(entry.startAt) && valid(entry.endAt)) {
        const QDate startDay = companionShanghaiDate(*entry.startAt).date();
        const QDate endDay = companionShanghaiDate(*entry.endAt).date();
        if (startDay != endDay)
            end = companionServiceDateLabel(endDay) + QLatin1Char(' ') + end;
    }
    return companionServiceClock(entry.startAt) + QStringLiteral(" – ") + end;
}

QString companionCalendarFullDate(QDate day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

QString companionCalendarMonthLabel(QDate month)
{
    return QStringLiteral("%1年%2月").arg(month.year()).arg(month.month());
}

QString companionCalendarDayTitle(QDate day)
{
    // Needs a valid day, since dayOfWeek() is the array index plus one.
    return companionServiceDateLabel(day) + QStringLiteral("（周") +
           kWeekdays[day.dayOfWeek() - 1] + QStringLiteral("）");
}

CompanionMonthLayout companionMonthLayout(QDate month, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate first = companionMonthOf(month);
    CompanionMonthLayout layout;
    // Adding 7 keeps the remainder non-negative. May 2026 starts on a Friday (5): a Monday-first
    // week gives 4 blanks, a Sunday-first week (7) gives 5.
    layout.leadingBlanks = (first.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    const int used = layout.leadingBlanks + first.daysInMonth();
    // Rounds up to whole weeks: 4 + 31 = 35 stays 35, while 5 + 31 = 36 becomes 42.
    layout.cellCount = (used + 6) / 7 * 7;
    return layout;
}

// A last before first collapses the range to the single day first; std::clamp also requires its
// bounds in order.
CompanionDateRangeChoice::CompanionDateRangeChoice(QDate first, QDate initial, QDate last)
    : m_first(first)
    , m_last(std::max(first, last))
    , m_initial(std::clamp(initial, first, std::max(first, last)))
{}

void CompanionDateRangeChoice::pickStart()
{
    m_picksEnd = false;
}

void CompanionDateRangeChoice::pickEnd()
{
    // Without a start the next tap still picks the start.
    m_picksEnd = m_start.has_value();
}

bool CompanionDateRangeChoice::canTap(QDate day) const
{
    if (day < m_first || day > m_last)
        return false;
    // The start day itself may be tapped as the end, giving a one-day range.
    return !(m_picksEnd && m_start && day < *m_start);
}

void CompanionDateRangeChoice::tap(QDate day)
{
    if (!canTap(day))
        return;
    if (!m_picksEnd || !m_start) {
        m_start = day;
        // The old end could lie before the new start, so it is dropped.
        m_end.reset();
        m_picksEnd = true;
        return;
    }
    // m_picksEnd stays true, so further taps move the end until pickStart() is called.
    m_end = day;
}

int CompanionDateRangeChoice::dayCount() const
{
    if (!m_start || !m_end)
        return 0;
    return int(m_start->daysTo(*m_end)) + 1;
}

QString CompanionDateRangeChoice::statusText() const
{
    // An end implies a start, because tap() sets them in that order.
    if (m_end)
        return QStringLiteral("已选 ") + QString::number(dayCount()) +
               QStringLiteral(" 天 · 含首尾日期，全天可接");
    if (!m_start)
        return QStringLiteral("请选择开始日期");
    return QStringLiteral("请选择结束日期");
}

} // namespace orvat
