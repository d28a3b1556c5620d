/*
 * Checks how instants become Beijing dates and clock texts, and how Beijing dates and wall times
 * go back to UTC instants. Inputs are written as ISO texts and pass through the ISO parser first,
 * so a fault there shows up here as well. Many cases sit at 16:00 UTC, which is midnight in
 * Beijing, because that is where the day, month or year changes.
 */
#include "framework/time/beijing_time.h"
#include "framework/time/iso_date_time.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Reject leaves a text without a zone with no value, so value() fails loudly if a case forgets to
// name its offset.
QDateTime at(const char16_t *iso)
{
    return IsoDateTime::parse(iso, ZonelessTime::Reject).value();
}

} // namespace

TEST(BeijingTime, FormatsAcrossMidnightAndDateBoundaries)
{
    struct Case
    {
        const char16_t *instant;
        QStringView pattern;
        const char16_t *shown;
    };
    // The offset in the text is applied before the shift to Beijing: 08:30+02:00 is 06:30 UTC,
    // shown as 14:30. Milliseconds are cut from the shown text, so 15:59:59.999Z stays on 23:59:59
    // and does not roll into February.
    const Case cases[] = {
        {u"2026-01-31T16:30:00Z", BeijingTime::DateTimePattern, u"2026-02-01 00:30"},
        {u"2026-01-31T15:59:59.999Z", BeijingTime::DateTimeSecondsPattern, u"2026-01-31 23:59:59"},
        {u"2026-01-31T16:00:00Z", BeijingTime::DateTimeSecondsPattern, u"2026-02-01 00:00:00"},
        {u"2025-12-31T16:00:00Z", BeijingTime::DatePattern, u"2026-01-01"},
        {u"2024-02-28T16:00:00Z", BeijingTime::DatePattern, u"2024-02-29"},
        {u"2024-05-01T08:30:00+02:00", BeijingTime::ClockPattern, u"14:30"},
        {u"2026-01-31T16:30:00Z", BeijingTime::MonthDayPattern, u"2月1日"},
        {u"2026-01-31T16:30:00Z", BeijingTime::LongDatePattern, u"2026年2月1日"},
        // Beijing kept a summer hour in 1986-1991; the screens' rule is a flat +8.
        {u"1988-07-01T00:00:00Z", BeijingTime::DateTimePattern, u"1988-07-01 08:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.instant).toStdString());
        EXPECT_EQ(BeijingTime::format(at(c.instant), c.pattern), QString::fromUtf16(c.shown));
    }
    EXPECT_TRUE(BeijingTime::format(QDateTime(), BeijingTime::DatePattern).isEmpty());
}

TEST(BeijingTime, ZonelessServerTimeReadAsUtcShowsEightHoursLater)
{
    const auto instant = IsoDateTime::parse(u"2024-05-01T08:30:00", ZonelessTime::Utc);
    ASSERT_TRUE(instant.has_value());
    EXPECT_EQ(BeijingTime::format(*instant, BeijingTime::DateTimeSecondsPattern) +
                  BeijingTime::label(),
              QStringLiteral("2024-05-01 16:30:00（北京时间）"));
}

TEST(BeijingTime, CalendarDatesAndWallTimesMapToUtcInstants)
{
    EXPECT_EQ(BeijingTime::toInstant(QDate(2024, 3, 1), QTime(23, 30)),
              at(u"2024-03-01T15:30:00Z"));
    // Without a time the day starts at Beijing midnight, which is 16:00 UTC on the day before.
    EXPECT_EQ(BeijingTime::toInstant(QDate(2024, 5, 1)), at(u"2024-04-30T16:00:00Z"));
    EXPECT_EQ(BeijingTime::toInstant(QDate(2024, 1, 1)), at(u"2023-12-31T16:00:00Z"));
    // QDateTime equality compares instants and ignores the time spec, so the spec needs a check of
    // its own.
    EXPECT_EQ(BeijingTime::toInstant(QDate(2024, 1, 1)).timeSpec(), Qt::UTC);

    const QDate day(2024, 1, 1);
    const QDateTime midnight = BeijingTime::toInstant(day);
    EXPECT_EQ(BeijingTime::date(midnight), day);
    EXPECT_EQ(BeijingTime::date(midnight.addMSecs(-1)), QDate(2023, 12, 31));
    // A Beijing day runs from its midnight up to, but not including, the next one: the last
    // millisecond still belongs to it.
    EXPECT_EQ(BeijingTime::date(midnight.addDays(1).addMSecs(-1)), day);

    const QDateTime wall = BeijingTime::fromInstant(at(u"2024-05-01T20:15:00Z"));
    // This equality shows only that the moment is unchanged. The wall clock is checked below:
    // 20:15 UTC plus eight hours is 04:15 on the next day.
    EXPECT_EQ(wall, at(u"2024-05-01T20:15:00Z"));
    EXPECT_EQ(wall.date(), QDate(2024, 5, 2));
    EXPECT_EQ(wall.time(), QTime(4, 15));
    EXPECT_EQ(wall.offsetFromUtc(), BeijingTime::OffsetSeconds);
}
