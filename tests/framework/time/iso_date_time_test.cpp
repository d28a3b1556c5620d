/*
 * Pins down which ISO date-time texts are accepted, what UTC instant each one gives, and how an
 * instant is written back. Parsing yields an empty result for a bad text, while formatting throws
 * on a bad instant. Both keep to the years 0001 to 9999 as counted in UTC, so what is written can
 * be read again. A text without a zone is read as UTC, read as local time or refused, as the
 * caller chooses.
 */
#include "framework/time/iso_date_time.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;

namespace {

// Builds the expected instants from plain numbers, so they do not depend on the parser under test.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(IsoDateTime, ParsesTheAcceptedForms)
{
    struct Case
    {
        const char16_t *text;
        QDateTime expected;
    };
    // An offset is subtracted to reach UTC: 00:30:00.250-05:30 becomes 06:00:00.250, and
    // 01:00+02:00 on 1 January falls back to 23:00 in the old year. The last two cases come within
    // the year limits after that step: 08:00+08:00 lands exactly on the first instant of year 1,
    // and 22:00-01:59 on 23:59 of the last day.
    const Case cases[] = {
        {u"2024-05-01T08:30:00Z", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01T08:30:00z", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01 08:30:00Z", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01t08:30Z", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01T08Z", utc(2024, 5, 1, 8)},
        {u"20240501T083015Z", utc(2024, 5, 1, 8, 30, 15)},
        {u"2024-05-01T08:30:00.5Z", utc(2024, 5, 1, 8, 30, 0, 500)},
        {u"2024-05-01T08:30:00,25Z", utc(2024, 5, 1, 8, 30, 0, 250)},
        {u"2024-05-01T08:30:00.123456789Z", utc(2024, 5, 1, 8, 30, 0, 123)},
        // Cut, not rounded: .9999 stays in the same second.
        {u"2024-12-31T23:59:59.9999Z", utc(2024, 12, 31, 23, 59, 59, 999)},
        {u"2024-05-01T16:30:00+08:00", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01T16:30:00+0800", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01T16:30:00+08", utc(2024, 5, 1, 8, 30)},
        {u"2024-05-01T00:30:00.250-05:30", utc(2024, 5, 1, 6, 0, 0, 250)},
        {u"2024-01-01T01:00:00+02:00", utc(2023, 12, 31, 23)},
        {u"2024-02-29T12:00:00Z", utc(2024, 2, 29, 12)},
        {u"0001-01-01T00:00:00Z", utc(1, 1, 1)},
        {u"9999-12-31T23:59:59.999Z", utc(9999, 12, 31, 23, 59, 59, 999)},
        {u"0001-01-01T08:00:00+08:00", utc(1, 1, 1)},
        {u"9999-12-31T22:00:00-01:59", utc(9999, 12, 31, 23, 59)},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const auto parsed = IsoDateTime::parse(text);
        // An assertion, because the lines below dereference the result.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
        // Equality compares instants only, so a result left in local time or with an offset would
        // pass the line above.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
        EXPECT_EQ(parsed->time().msec(), c.expected.time().msec());
    }
}

TEST(IsoDateTime, RejectsGarbageAndOutOfRangeFields)
{
    // Digits must be ASCII and fields have their full width. Separators are used throughout or not
    // at all within the date and within the time, so 2024-0501 and 08:3000 are refused. A fraction
    // needs seconds before it, and neither hour 24 nor second 60 is taken. In the range cases
    // 07:59:59.999+08:00 misses the start of year 1 by one millisecond.
    const char16_t *const invalid[] = {
        u"",
        u"garbage",
        u"2024",
        u"2024-05",
        u"2024-5-01",
        u"2024-05-1",
        u"2024-0501",
        u"+2024-05-01",
        u"２０２４-05-01",
        u"2024-13-01",
        u"2024-00-10",
        u"2024-05-00",
        u"2023-02-29",
        u"2024-04-31",
        u"0000-01-01",
        u"2024-05-01T",
        u"2024-05-01Z",
        u"2024-05-01X08:30Z",
        u"2024-05-01T8:30Z",
        u"2024-05-01T08:3Z",
        u"2024-05-01T08:30:0Z",
        u"2024-05-01T08:3000Z",
        u"2024-05-01T08:30.5Z",
        u"2024-05-01T08:30:00.Z",
        u"2024-05-01T24:00:00Z",
        u"2024-05-01T08:60:00Z",
        u"2024-05-01T08:30:60Z",
        u"2024-05-01T08:30:00+8",
        u"2024-05-01T08:30:00+08:0",
        u"2024-05-01T08:30:00+24:00",
        u"2024-05-01T08:30:00+08:60",
        u"2024-05-01T08:30:00 +08:00",
        u"2024-05-01T08:30:00ZZ",
        u"2024-05-01T08:30:00Z ",
        u" 2024-05-01T08:30:00Z",
        u"2024-05-01T08:30:00Z[Asia/Shanghai]",
        // Valid as written, but outside 0001..9999 once in UTC.
        u"0001-01-01T00:00:00+01:00",
        u"0001-01-01T07:59:59.999+08:00",
        u"9999-12-31T23:00:00-02:00",
    };
    for (const char16_t *text : invalid) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        // Utc is passed so that texts without a zone, such as "2024-05", have to fail for their
        // form and not for the lack of a zone.
        EXPECT_FALSE(IsoDateTime::parse(text, ZonelessTime::Utc).has_value());
    }
}

TEST(IsoDateTime, ZonelessTextsFollowTheCallersChoice)
{
    const QString noZone = QStringLiteral("2024-05-01T08:30:00");
    // The result is compared without unwrapping: an empty one is unequal to a date-time and fails
    // the check.
    EXPECT_EQ(IsoDateTime::parse(noZone, ZonelessTime::Utc), utc(2024, 5, 1, 8, 30));
    EXPECT_EQ(IsoDateTime::parse(u"2024-05-01", ZonelessTime::Utc), utc(2024, 5, 1));
    // The expected value goes through the machine's own zone, so the check holds wherever the test
    // runs.
    EXPECT_EQ(IsoDateTime::parse(noZone, ZonelessTime::Local),
              QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::LocalTime).toUTC());
    // Leaving the second argument out means Local.
    EXPECT_EQ(IsoDateTime::parse(noZone), IsoDateTime::parse(noZone, ZonelessTime::Local));

    EXPECT_FALSE(IsoDateTime::parse(noZone, ZonelessTime::Reject).has_value());
    EXPECT_FALSE(IsoDateTime::parse(u"2024-05-01", ZonelessTime::Reject).has_value());
    // A zero offset still names a zone, so Reject lets it through.
    EXPECT_EQ(IsoDateTime::parse(u"2024-05-01T08:30:00+00:00", ZonelessTime::Reject),
              utc(2024, 5, 1, 8, 30));
}

TEST(IsoDateTime, FormatsUtcWithMillisecondsAndReadsItBack)
{
    struct Case
    {
        QDateTime instant;
        const char *text;
    };
    // The instant is moved to UTC before it is written: 07:00 at +8 becomes 23:00 on the day
    // before. Years are padded to four digits and milliseconds to three, so 7 ms is written as
    // .007.
    const Case cases[] = {
        {utc(2024, 5, 1, 8, 30), "2024-05-01T08:30:00.000Z"},
        {utc(2024, 5, 1, 8, 30, 5, 7), "2024-05-01T08:30:05.007Z"},
        {QDateTime(QDate(2024, 1, 1), QTime(7, 0), Qt::OffsetFromUTC, 8 * 3600),
         "2023-12-31T23:00:00.000Z"},
        {utc(1, 1, 1), "0001-01-01T00:00:00.000Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsoDateTime::formatUtc(c.instant), QLatin1String(c.text));
        EXPECT_EQ(IsoDateTime::parse(QString::fromLatin1(c.text)), c.instant);
    }
}

TEST(IsoDateTime, RefusesToFormatWhatItCouldNotReadBack)
{
    EXPECT_THROW(IsoDateTime::formatUtc(QDateTime()), std::invalid_argument);
    // These two lie one day beyond either end of the range. QDate has no year 0, so 31 December of
    // year -1 is the day before 0001-01-01.
    EXPECT_THROW(IsoDateTime::formatUtc(utc(10000, 1, 1)), std::invalid_argument);
    EXPECT_THROW(IsoDateTime::formatUtc(utc(-1, 12, 31)), std::invalid_argument);
}

TEST(IsoDateTime, FindsZoneDesignatorsAtTheEnd)
{
    struct Case
    {
        const char16_t *text;
        bool zoned;
    };
    // Just the tail of the text is looked at, so "+0800" counts although it holds no date. The
    // test is narrower than the parser: "+08" without minutes is not found here, while parse()
    // accepts it.
    const Case cases[] = {
        {u"2024-05-01T08:30:00Z", true},
        {u"2024-05-01T08:30:00z", true},
        {u"2024-05-01T08:30:00+08:00", true},
        {u"2024-05-01T08:30:00-0530", true},
        {u"+0800", true},
        {u"2024-05-01T08:30:00", false},
        {u"2024-05-01T08:30:00+08", false},
        {u"2024-05-01T08:30:00+8:00", false},
        {u"2024-05-01T08:30:00+08:0", false},
        {u"2024-05-01T08:30:00Z ", false},
        {u"2024-05-01", false},
        {u"", false},
        {u"0800", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(IsoDateTime::endsWithZoneDesignator(c.text), c.zoned);
    }
}
