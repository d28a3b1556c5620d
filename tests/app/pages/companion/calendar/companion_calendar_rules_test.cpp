// How the schedule reads entries in Beijing time whatever the machine's
// zone: which days an entry belongs to, the whole-day label, the card's time,
// the month layout, and the range choice of the sheet.
#include "app/api/companion/companion_provider_month.h"
#include "app/pages/companion/calendar/companion_calendar_rules.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// The trailing Z makes Qt read the text as UTC, so the expected instants don't move with the
// machine's zone. Beijing is eight hours ahead: 16:00Z is midnight at the start of the next
// Beijing day, which is why so many times below end in 16:00.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A null start or end leaves that field at its default, which is how the open-ended cases are
// made. The id is the same for each entry built here, so a test that compares ids has to set its
// own.
CompanionCalendarEntry entry(const char *kind, const char *start, const char *end)
{
    CompanionCalendarEntry e;
    e.id = QStringLiteral("e");
    e.kind = QString::fromLatin1(kind);
    if (start)
        e.startAt = utc(start);
    if (end)
        e.endAt = utc(end);
    return e;
}

TEST(CompanionCalendarRules, ADayStartsAtBeijingMidnight)
{
    // Midnight of 1 May in Beijing is still 30 April in UTC, so mixing up the two calendars would
    // show as a wrong date here.
    EXPECT_EQ(companionBeijingDayStart(QDate(2026, 5, 1)), utc("2026-04-30T16:00:00Z"));
    // The last day of the year must fall back to the first of its own month and not roll into
    // January.
    EXPECT_EQ(companionMonthOf(QDate(2026, 12, 31)), QDate(2026, 12, 1));
}

// An entry covers its start but not its end. Beijing day D runs from 16:00Z on the day before to
// 16:00Z on D, and an entry that lacks either end belongs to no day.
TEST(CompanionCalendarRules, AnEntryBelongsToEveryBeijingDayItOverlaps)
{
    struct Case
    {
        const char *what;
        CompanionCalendarEntry entry;
        QList<int> mayDays; // the days of May 2026 it belongs to, among 1 to 5
    };
    // The overnight entry runs 23:00 to 01:00 in Beijing and crosses 16:00Z, so it counts for both
    // days. The one ending at 16:00Z on 2 May stops at 00:00 on 3 May and must not reach day 3.
    const Case cases[] = {
        {"whole days 1 to 3 May",
         entry("available", "2026-04-30T16:00:00Z", "2026-05-03T16:00:00Z"),
         {1, 2, 3}},
        {"23:00 to 01:00 overnight",
         entry("reserved", "2026-05-01T15:00:00Z", "2026-05-01T17:00:00Z"),
         {1, 2}},
        {"ends exactly at midnight",
         entry("reserved", "2026-05-02T01:00:00Z", "2026-05-02T16:00:00Z"),
         {2}},
        {"no end", entry("reserved", "2026-05-02T01:00:00Z", nullptr), {}},
        {"no start", entry("reserved", nullptr, "2026-05-02T01:00:00Z"), {}},
    };
    for (const Case &c : cases) {
        QList<int> days;
        // Days 4 and 5 lie outside all the cases, so an entry that reaches too far also fails.
        for (int day = 1; day <= 5; ++day)
            if (companionCalendarOnDay(c.entry, QDate(2026, 5, day)))
                days.append(day);
        EXPECT_EQ(days, c.mayDays) << c.what;
    }
}

TEST(CompanionCalendarRules, WholeDayLabelsAndTimeTexts)
{
    struct Case
    {
        const char *what;
        CompanionCalendarEntry entry;
        // Empty when the entry gets no whole-day label.
        QString whole;
        QString time;
    };
    // A label needs an available entry with a length, starting and ending exactly at Beijing
    // midnight. It names the last day covered: an end of 3 May 16:00Z is 4 May 00:00, so the text
    // says 3 May. Without a label the time text gives hours and minutes, adding the date to an end
    // on another day. One second past midnight still prints as 00:00 but loses the label.
    const Case cases[] = {
        {"declared 1 to 3 May", entry("available", "2026-04-30T16:00:00Z", "2026-05-03T16:00:00Z"),
         QStringLiteral("2026年5月1日 至 2026年5月3日（全天）"),
         QStringLiteral("2026年5月1日 至 2026年5月3日（全天）")},
        {"one whole day", entry("available", "2026-04-30T16:00:00Z", "2026-05-01T16:00:00Z"),
         QStringLiteral("2026年5月1日 至 2026年5月1日（全天）"),
         QStringLiteral("2026年5月1日 至 2026年5月1日（全天）")},
        {"a taken whole day has no label",
         entry("reserved", "2026-04-30T16:00:00Z", "2026-05-01T16:00:00Z"), QString(),
         QStringLiteral("00:00 – 5月2日 00:00")},
        {"not at midnight", entry("available", "2026-05-01T01:00:00Z", "2026-05-01T09:00:00Z"),
         QString(), QStringLiteral("09:00 – 17:00")},
        {"a second past midnight",
         entry("available", "2026-04-30T16:00:01Z", "2026-05-01T16:00:00Z"), QString(),
         QStringLiteral("00:00 – 5月2日 00:00")},
        {"empty range", entry("available", "2026-04-30T16:00:00Z", "2026-04-30T16:00:00Z"),
         QString(), QStringLiteral("00:00 – 00:00")},
        {"overnight", entry("reserved", "2026-05-01T15:00:00Z", "2026-05-01T17:00:00Z"), QString(),
         QStringLiteral("23:00 – 5月2日 01:00")},
        {"no end", entry("reserved", "2026-05-01T15:00:00Z", nullptr), QString(),
         QStringLiteral("23:00 – 待确认")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(companionCalendarWholeDayLabel(c.entry), c.whole) << c.what;
        EXPECT_EQ(companionCalendarTimeText(c.entry), c.time) << c.what;
    }
}

// The month's kinds and the per-day check must give the same answer, or a day's marks would
// disagree with its list. The expected flags are therefore worked out from companionCalendarOnDay
// and not written by hand.
TEST(CompanionCalendarRules, TheMonthsKindsAgreeWithDayMembership)
{
    // In Beijing time the first entry covers 28 April to 3 May, and the second runs from 23:00 on
    // 31 May to 01:00 on 1 June. For the entry without length the test sets no answer of its own,
    // just that both functions agree.
    const QList<CompanionCalendarEntry> entries = {
        entry("available", "2026-04-27T16:00:00Z", "2026-05-03T16:00:00Z"), // from April
        entry("reserved", "2026-05-31T15:00:00Z", "2026-05-31T17:00:00Z"),  // into June
        entry("locked", "2026-05-10T01:00:00Z", "2026-05-10T16:00:00Z"),    // ends at midnight
        entry("reserved", "2026-05-12T01:00:00Z", "2026-05-12T01:00:00Z"),  // no length
        entry("reserved", "2026-05-20T01:00:00Z", nullptr),
        entry("available", "2026-05-15T16:00:00Z", "2026-05-16T16:00:00Z"),
        entry("reserved", "2026-05-16T02:00:00Z", "2026-05-16T03:00:00Z"),
    };
    // The month is given by a day in its middle, yet the result has to cover May from the 1st.
    const QHash<QDate, CompanionDayKinds> kinds =
        companionCalendarMonthKinds(entries, QDate(2026, 5, 20));
    for (QDate day(2026, 5, 1); day.month() == 5; day = day.addDays(1)) {
        bool available = false;
        bool reserved = false;
        // An entry that companionCalendarAvailable turns down counts as reserved here, whatever
        // its kind.
        for (const CompanionCalendarEntry &e : entries) {
            if (!companionCalendarOnDay(e, day))
                continue;
            (companionCalendarAvailable(e) ? available : reserved) = true;
        }
        // QHash::value gives a default object for a missing day, so a day without entries need not
        // be in the hash.
        EXPECT_EQ(kinds.value(day).available, available) << day.toString().toStdString();
        EXPECT_EQ(kinds.value(day).reserved, reserved) << day.toString().toStdString();
    }
    // Both neighbouring days are touched by entries above, so a spill would be caught. This asks
    // contains, since value could not tell a missing day from an empty one.
    EXPECT_FALSE(kinds.contains(QDate(2026, 4, 30))) << "only days of the month";
    EXPECT_FALSE(kinds.contains(QDate(2026, 6, 1)));
    // On 16 May a whole available day holds a booking from 10:00 to 11:00, and neither flag may
    // hide the other.
    EXPECT_TRUE(kinds.value(QDate(2026, 5, 16)).available &&
                kinds.value(QDate(2026, 5, 16)).reserved);
}

TEST(CompanionCalendarRules, TheDayListIsByStartWithUndatedFirst)
{
    CompanionCalendarEntry late = entry("reserved", "2026-05-01T08:00:00Z", "2026-05-01T09:00:00Z");
    late.id = QStringLiteral("late");
    CompanionCalendarEntry early =
        entry("available", "2026-04-30T16:00:00Z", "2026-05-01T16:00:00Z");
    early.id = QStringLiteral("early");
    CompanionCalendarEntry other =
        entry("reserved", "2026-05-05T08:00:00Z", "2026-05-05T09:00:00Z");
    other.id = QStringLiteral("other");
    QStringList ids;
    // The entries go in as late, other, early. Filtering alone would give late before early, so
    // the expected order proves the sort, and the entry of 5 May must drop out.
    for (const CompanionCalendarEntry &e :
         companionCalendarDayEntries({late, other, early}, QDate(2026, 5, 1)))
        ids << e.id;
    EXPECT_EQ(ids, QStringList({QStringLiteral("early"), QStringLiteral("late")}));
}

TEST(CompanionCalendarRules, DayTitlesAndMonthLayouts)
{
    EXPECT_EQ(companionCalendarDayTitle(QDate(2026, 5, 1)), QStringLiteral("5月1日（周五）"));
    EXPECT_EQ(companionCalendarDayTitle(QDate(2026, 5, 3)), QStringLiteral("5月3日（周日）"));
    EXPECT_EQ(companionCalendarFullDate(QDate(2026, 5, 1)), QStringLiteral("2026年5月1日"));
    EXPECT_EQ(companionCalendarMonthLabel(QDate(2026, 12, 16)), QStringLiteral("2026年12月"));

    struct Case
    {
        QDate month;
        Qt::DayOfWeek first;
        // Empty cells before day 1, counted from the chosen first weekday.
        int blanks;
        // Blanks plus days, rounded up to whole weeks.
        int cells;
    };
    // December 2026 with Sunday first has 2 blanks and 31 days, 33 in all, so 35 cells. May 2027
    // has 6 + 31 = 37, which needs 42. February 2026 fills 28 exactly and must not gain an empty
    // week.
    const Case cases[] = {
        {QDate(2026, 12, 1), Qt::Sunday, 2, 35}, // a Tuesday
        {QDate(2026, 12, 1), Qt::Monday, 1, 35},
        {QDate(2027, 5, 1), Qt::Sunday, 6, 42}, // a Saturday: six weeks
        {QDate(2026, 2, 1), Qt::Sunday, 0, 28}, // a Sunday, 28 days: four weeks
        {QDate(2026, 3, 1), Qt::Monday, 6, 42}, // a Sunday, Monday first
    };
    for (const Case &c : cases) {
        const CompanionMonthLayout layout = companionMonthLayout(c.month, c.first);
        EXPECT_EQ(layout.leadingBlanks, c.blanks) << c.month.toString().toStdString();
        EXPECT_EQ(layout.cellCount, c.cells) << c.month.toString().toStdString();
    }
}

TEST(CompanionDateRangeChoiceTest, TapsPickAStartThenMoveTheEnd)
{
    const QDate first(2026, 6, 1);
    // The arguments are the first day allowed, the initial date and the last day allowed. The
    // initial date of 1 May is before the first day, so it becomes 1 June, but it does not count
    // as a chosen start.
    CompanionDateRangeChoice choice(first, QDate(2026, 5, 1), first.addDays(365));
    EXPECT_EQ(choice.initial(), first) << "the initial date is clamped";
    EXPECT_EQ(choice.statusText(), QStringLiteral("请选择开始日期"));

    choice.tap(QDate(2026, 6, 3));
    EXPECT_EQ(choice.start(), QDate(2026, 6, 3));
    EXPECT_TRUE(choice.picksEnd());
    EXPECT_EQ(choice.statusText(), QStringLiteral("请选择结束日期"));
    EXPECT_FALSE(choice.canTap(QDate(2026, 6, 2))) << "before the start";
    // tap has to refuse by itself what canTap refuses; the end stays unset.
    choice.tap(QDate(2026, 6, 2));
    EXPECT_FALSE(choice.end());

    choice.tap(QDate(2026, 6, 5));
    // Both ends count: 3, 4 and 5 June make 3 days. The start may also be tapped as the end, which
    // gives a range of 1 day.
    EXPECT_EQ(choice.dayCount(), 3);
    EXPECT_EQ(choice.statusText(), QStringLiteral("已选 3 天 · 含首尾日期，全天可接"));
    choice.tap(QDate(2026, 6, 3));
    EXPECT_EQ(choice.end(), QDate(2026, 6, 3)) << "further taps move the end";
    EXPECT_EQ(choice.statusText(), QStringLiteral("已选 1 天 · 含首尾日期，全天可接"));

    // The start field: the next tap is a new start and clears the end.
    choice.pickStart();
    // The same day was refused while the end was being picked; now the lower limit is the first
    // allowed day again, not the old start.
    EXPECT_TRUE(choice.canTap(QDate(2026, 6, 2)));
    choice.tap(QDate(2026, 6, 2));
    EXPECT_EQ(choice.start(), QDate(2026, 6, 2));
    EXPECT_FALSE(choice.end());

    EXPECT_TRUE(choice.canTap(first.addDays(365)));
    EXPECT_FALSE(choice.canTap(first.addDays(366))) << "after today + 365";
    EXPECT_FALSE(choice.canTap(first.addDays(-1)));
}

TEST(CompanionDateRangeChoiceTest, TheEndFieldPicksTheStartWhileThereIsNone)
{
    CompanionDateRangeChoice choice(QDate(2026, 6, 1), QDate(2026, 6, 1), QDate(2027, 6, 1));
    // Without a start there is nothing to end, so this call changes nothing and the next tap still
    // sets the start.
    choice.pickEnd();
    EXPECT_FALSE(choice.picksEnd());
    choice.tap(QDate(2026, 6, 10));
    EXPECT_EQ(choice.start(), QDate(2026, 6, 10));
    choice.tap(QDate(2026, 6, 12));
    choice.pickEnd();
    EXPECT_TRUE(choice.picksEnd());
}

} // namespace
} // namespace orvat
