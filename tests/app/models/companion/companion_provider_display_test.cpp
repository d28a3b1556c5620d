// How the service person's pages read an order's date, time, length and
// people in Beijing time, and the workbench counts.
#include "app/models/companion/companion_provider_display.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// Fills just the fields the length is worked out from; the others keep their defaults.
CompanionBooking bookingWith(std::optional<QDateTime> start, std::optional<QDateTime> end,
                             qint64 durationMinutes)
{
    CompanionBooking booking;
    booking.startAt = std::move(start);
    booking.endAt = std::move(end);
    booking.durationMinutes = durationMinutes;
    return booking;
}

// The text must carry Z or an offset, because Qt reads one without either as the device's local
// time.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

TEST(CompanionProviderDisplayTest, TheLengthReadsInWholeHoursOrMinutes)
{
    struct Case
    {
        const char *name;
        CompanionBooking booking;
        QString hours;
    };
    // Minutes that divide by 60 read as hours, others stay in minutes, and zero or less gives an
    // empty text. Both instants are needed to replace the stated duration: a lone start falls back
    // to 180 minutes. An end before the start does not fall back to the stated 480.
    const Case cases[] = {
        {"90 minutes", bookingWith(std::nullopt, std::nullopt, 90), "90分钟"},
        {"120 minutes", bookingWith(std::nullopt, std::nullopt, 120), "2小时"},
        {"nothing known", bookingWith(std::nullopt, std::nullopt, 0), ""},
        {"negative", bookingWith(std::nullopt, std::nullopt, -60), ""},
        // The instants win over the stated duration.
        {"from the instants",
         bookingWith(utc("2026-12-20T01:00:00Z"), utc("2026-12-20T09:00:00Z"), 90), "8小时"},
        {"instants off the hour",
         bookingWith(utc("2026-12-20T01:00:00Z"), utc("2026-12-20T02:30:00Z"), 480), "90分钟"},
        {"end before start",
         bookingWith(utc("2026-12-20T09:00:00Z"), utc("2026-12-20T01:00:00Z"), 480), ""},
        {"only a start", bookingWith(utc("2026-12-20T01:00:00Z"), std::nullopt, 180), "3小时"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(companionServiceHours(c.booking), c.hours) << c.name;
}

TEST(CompanionProviderDisplayTest, DatesAndClocksAreBeijingTime)
{
    // 16:30 UTC on 19 December is 00:30 on the 20th in Beijing.
    const QDateTime lateUtc = utc("2026-12-19T16:30:00Z");
    // The label has no year and no leading zeros, but the clock keeps two digits for the hour.
    EXPECT_EQ(companionServiceDate(lateUtc), "12月20日");
    EXPECT_EQ(companionServiceClock(lateUtc), "00:30");
    EXPECT_EQ(companionShanghaiDate(lateUtc).date(), QDate(2026, 12, 20));
    // An offset given by the service does not change the instant.
    EXPECT_EQ(companionServiceClock(utc("2026-12-20T09:05:00+09:00")), "08:05");
    // An unknown instant gives a waiting text, and the wording differs between date and clock.
    EXPECT_EQ(companionServiceDate(std::nullopt), "日期待确认");
    EXPECT_EQ(companionServiceClock(std::nullopt), "待确认");
    EXPECT_EQ(companionServiceDateLabel(QDate(2027, 1, 5)), "1月5日");
    // 16:00 UTC is exactly midnight in Beijing, so today is already the first day of the new year.
    EXPECT_EQ(companionShanghaiToday(utc("2026-12-31T16:00:00Z")), QDate(2027, 1, 1));
}

TEST(CompanionProviderDisplayTest, PeopleNameChildrenOnlyWhenTheyComeAlong)
{
    CompanionBooking booking;
    booking.adults = 2;
    // Relies on a new booking having zero children; the same booking is then given one.
    EXPECT_EQ(companionServicePeople(booking), "2位成人");
    booking.children = 1;
    EXPECT_EQ(companionServicePeople(booking), "2位成人 · 1位儿童");
}

TEST(CompanionProviderDisplayTest, ACountIsADashUnlessTheCountsObjectHasIt)
{
    struct Case
    {
        const char *name;
        Json dashboard;
        QString pending;
    };
    // The dash means unknown, so it must stay distinct from a real zero, which reads "0". A count
    // sent as decimal text is accepted like a number, while a wrongly typed counts value is
    // treated as missing instead of throwing.
    const Case cases[] = {
        {"no counts", Json::object(), "—"},
        {"counts is a list", {{"counts", Json::array({1, 2, 3})}}, "—"},
        {"counts is a number", {{"counts", 3}}, "—"},
        {"key missing", {{"counts", {{"upcoming", 2}}}}, "—"},
        {"null", {{"counts", {{"pending_confirmation", nullptr}}}}, "—"},
        {"a number", {{"counts", {{"pending_confirmation", 4}}}}, "4"},
        {"a decimal text", {{"counts", {{"pending_confirmation", "12"}}}}, "12"},
        {"zero", {{"counts", {{"pending_confirmation", 0}}}}, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(companionDashboardCount(c.dashboard, "pending_confirmation"), c.pending)
            << c.name;
}

} // namespace
} // namespace orvat
