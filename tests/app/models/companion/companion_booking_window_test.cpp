/*
 * Tests the span of start times a companion product can be booked for, and the parsing of an offer
 * amount. forProduct derives the earliest and latest start from the product and the given current
 * time; contains and times then work within these bounds. Instants are compared in UTC while dates
 * are Beijing dates, eight hours ahead, so a Beijing day starts at 16:00 UTC on the date before.
 */
#include "app/models/companion/companion_booking_window.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Accepts milliseconds and offsets: "2026-01-11T00:30:00+09:00" becomes 15:30 UTC on January 10.
QDateTime utc(const char *iso)
{
    QDateTime at = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return at.toUTC();
}

QString iso(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

// A product that has a window for the January 2026 times used below; each test changes only the
// fields it is about. Its latest start is 480 minutes before 16:00 UTC, which is 08:00 UTC on
// March 1.
CompanionProduct bookableProduct()
{
    CompanionProduct product;
    product.id = QStringLiteral("p1");
    product.workflow = QStringLiteral("scheduled_service_v1");
    product.timezone = QStringLiteral("Asia/Shanghai");
    product.durationMinutes = 480;
    product.advanceMinutes = 120;
    product.admissionVerifiedUntil = utc("2026-03-01T16:00:00Z");
    return product;
}

TEST(CompanionBookingWindow, EarliestIsTheNextWholeMinuteAfterTheNotice)
{
    struct Case
    {
        const char *now;
        qint64 advance;
        const char *earliest;
    };
    // A time that falls exactly on a minute still moves on to the next one: 02:00:00 plus 120
    // minutes is 04:00:00 and gives 04:01. A single millisecond before the hour, 01:59:59.999,
    // gives 02:00.
    const Case cases[] = {
        {"2026-01-10T02:00:00Z", 120, "2026-01-10T04:01:00Z"}, // 10:00:00 Beijing gives 12:01
        {"2026-01-10T02:00:30Z", 120, "2026-01-10T04:01:00Z"}, // 10:00:30 too
        {"2026-01-10T02:00:59.999Z", 0, "2026-01-10T02:01:00Z"},
        {"2026-01-10T02:00:00.001Z", 0, "2026-01-10T02:01:00Z"},
        {"2026-01-10T01:59:59.999Z", 0, "2026-01-10T02:00:00Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        CompanionProduct product = bookableProduct();
        product.advanceMinutes = c.advance;
        const auto window = CompanionBookingWindow::forProduct(product, utc(c.now));
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(iso(window->earliest()), QString::fromLatin1(c.earliest));
    }
}

TEST(CompanionBookingWindow, LatestLeavesTheWholeDurationBeforeTheAdmissionEnds)
{
    CompanionProduct product = bookableProduct();
    // 480 minutes before 16:00:59 is 08:00:59, which is cut down to 08:00:00. Both bounds belong
    // to the window, one millisecond beyond either does not, and an invalid date is outside.
    product.admissionVerifiedUntil = utc("2026-03-01T16:00:59Z");
    const auto window = CompanionBookingWindow::forProduct(product, utc("2026-01-10T02:00:00Z"));
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(iso(window->latest()), QStringLiteral("2026-03-01T08:00:00Z"));
    EXPECT_TRUE(window->contains(window->earliest()));
    EXPECT_TRUE(window->contains(window->latest()));
    EXPECT_FALSE(window->contains(window->earliest().addMSecs(-1)));
    EXPECT_FALSE(window->contains(window->latest().addMSecs(1)));
    EXPECT_FALSE(window->contains(QDateTime()));
}

TEST(CompanionBookingWindow, ProductsThatCannotBeBookedHaveNoWindow)
{
    const QDateTime now = utc("2026-01-10T02:00:00Z");
    struct Case
    {
        const char *name;
        std::function<void(CompanionProduct &)> change;
    };
    // In the last row the admission ends at 12:00 UTC, so the latest start would be 04:00, one
    // minute before the earliest at 04:01.
    const Case cases[] = {
        {"other time zone", [](CompanionProduct &p) { p.timezone = QStringLiteral("Asia/Tokyo"); }},
        {"other workflow",
         [](CompanionProduct &p) { p.workflow = QStringLiteral("buyer_offer_v1"); }},
        {"no admission end", [](CompanionProduct &p) { p.admissionVerifiedUntil.reset(); }},
        {"zero duration", [](CompanionProduct &p) { p.durationMinutes = 0; }},
        {"negative duration", [](CompanionProduct &p) { p.durationMinutes = -30; }},
        {"admission ends too soon",
         [](CompanionProduct &p) { p.admissionVerifiedUntil = utc("2026-01-10T12:00:00Z"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh product for each row, so that the one change is the only reason for having no
        // window.
        CompanionProduct product = bookableProduct();
        c.change(product);
        EXPECT_FALSE(CompanionBookingWindow::forProduct(product, now).has_value());
    }

    // The boundary: latest equal to earliest is a one-instant window.
    CompanionProduct tight = bookableProduct();
    tight.admissionVerifiedUntil = utc("2026-01-10T12:01:00Z"); // minus 480 min is 04:01
    const auto window = CompanionBookingWindow::forProduct(tight, now);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->earliest(), window->latest());
}

TEST(CompanionBookingWindow, InstantsBefore1970FloorTowardsThePast)
{
    // Times before 1970 are negative counts from the epoch, where integer division rounds up
    // towards zero. The latest start is 23:59:30 less one minute, 23:58:30, and must be cut to
    // 23:58; truncation would give 23:59.
    CompanionProduct product = bookableProduct();
    product.advanceMinutes = 0;
    product.durationMinutes = 1;
    product.admissionVerifiedUntil = utc("1969-12-31T23:59:30Z");
    const auto window = CompanionBookingWindow::forProduct(product, utc("1969-12-31T23:50:30Z"));
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(iso(window->earliest()), QStringLiteral("1969-12-31T23:51:00Z"));
    EXPECT_EQ(iso(window->latest()), QStringLiteral("1969-12-31T23:58:00Z"));
    // With eight hours added, 15:59:59 UTC lies one second before the epoch and must count as the
    // day before it, not as day zero.
    EXPECT_EQ(CompanionBookingWindow::day(utc("1969-12-31T15:59:59Z")), QDate(1969, 12, 31));
    EXPECT_EQ(CompanionBookingWindow::day(utc("1969-12-31T16:00:00Z")), QDate(1970, 1, 1));
}

TEST(CompanionBookingWindow, DayIsTheBeijingDate)
{
    EXPECT_EQ(CompanionBookingWindow::day(utc("2026-01-10T15:59:59Z")), QDate(2026, 1, 10));
    EXPECT_EQ(CompanionBookingWindow::day(utc("2026-01-10T16:00:00Z")), QDate(2026, 1, 11));
    // Half past midnight at +09:00 is 23:30 in Beijing, still January 10; the date written in the
    // input must not be used.
    EXPECT_EQ(CompanionBookingWindow::day(utc("2026-01-11T00:30:00+09:00")), QDate(2026, 1, 10));
}

TEST(CompanionBookingWindow, TimesAreTheDaysMinutesInsideTheWindow)
{
    const CompanionBookingWindow window(utc("2026-01-10T04:01:00Z"), utc("2026-01-12T08:00:00Z"));

    const QList<QDateTime> first = window.times(QDate(2026, 1, 10));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(iso(first.front()), QStringLiteral("2026-01-10T04:01:00Z")); // 12:01 Beijing
    EXPECT_EQ(iso(first.back()), QStringLiteral("2026-01-10T15:59:00Z"));  // 23:59 Beijing
    // From 12:01 to 23:59, both included: 1439 - 721 + 1 = 719 minutes.
    EXPECT_EQ(first.size(), 719);

    const QList<QDateTime> middle = window.times(QDate(2026, 1, 11));
    ASSERT_EQ(middle.size(), 1440);
    EXPECT_EQ(iso(middle.front()), QStringLiteral("2026-01-10T16:00:00Z"));
    // Starts at 1 because each entry is compared with the one before it; a gap or a duplicate
    // would not be 60 seconds apart.
    for (qsizetype i = 1; i < middle.size(); ++i)
        ASSERT_EQ(middle.at(i - 1).secsTo(middle.at(i)), 60);

    const QList<QDateTime> last = window.times(QDate(2026, 1, 12));
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(iso(last.back()), QStringLiteral("2026-01-12T08:00:00Z")); // 16:00 Beijing, included
    // From 00:00 to 16:00 in Beijing, plus one because both ends count.
    EXPECT_EQ(last.size(), 16 * 60 + 1);

    // Dates on either side of the window and an invalid date give an empty list, not an error.
    EXPECT_TRUE(window.times(QDate(2026, 1, 9)).isEmpty());
    EXPECT_TRUE(window.times(QDate(2026, 1, 13)).isEmpty());
    EXPECT_TRUE(window.times(QDate()).isEmpty());
}

TEST(CompanionBookingWindow, TimesOfADateAreComputedOnceAndSharedByCopies)
{
    const CompanionBookingWindow window(utc("2026-01-10T04:01:00Z"), utc("2026-01-12T08:00:00Z"));
    // Copied before any list has been computed, so the stored lists must live in state that both
    // windows share; a list kept inside each window would be built twice.
    const CompanionBookingWindow copy = window;
    const QList<QDateTime> first = window.times(QDate(2026, 1, 11));
    const QList<QDateTime> again = copy.times(QDate(2026, 1, 11));
    // The very same list, not an equal one built again.
    EXPECT_TRUE(first.isSharedWith(again));
    EXPECT_TRUE(window == copy);
}

TEST(CompanionOfferMinor, ReadsYuanTextAsWholeFen)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> fen;
    };
    // One yuan is 100 fen, so "8.5" is 850. "0.29" must give 29, although 0.29 * 100 in binary
    // floating point is just under 29 and would truncate to 28. Amounts run from 0.01 to 1000000
    // yuan, both included. Spaces around the number are ignored, but inner spaces, signs,
    // exponents, thousands separators, extra leading zeros, a bare decimal point at either end and
    // a third decimal are refused.
    const Case cases[] = {
        {"0", std::nullopt},
        {"0.00", std::nullopt},
        {"0.01", 1},
        {"0.29", 29},
        {"8.5", 850},
        {" 12.5 ", 1250},
        {"1000000", 100'000'000},
        {"1000000.00", 100'000'000},
        {"1000000.01", std::nullopt},
        {"9999999", std::nullopt},
        {"10000000", std::nullopt},
        {"01", std::nullopt},
        {"00.5", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"1.234", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"1,000", std::nullopt},
        {"1 0", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"١٢", std::nullopt},   // Arabic-Indic digits are not ASCII digits
        {"１２", std::nullopt}, // full-width digits either
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(companionOfferMinor(QString::fromUtf8(c.text)), c.fen);
    }
}

} // namespace
