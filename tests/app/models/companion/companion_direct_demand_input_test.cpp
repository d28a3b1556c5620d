/*
 * Checks the rules a direct demand form goes through before it can be priced: reading whole
 * numbers, choosing a start time, and building the request body. Each test walks a table of inputs
 * and expected results. Date cases pass the current time in as an argument, so no result depends
 * on the clock of the machine running them. The form tests start from one accepted input and one
 * set of options, then change a single field per case, so a refusal points at that field. Times
 * are written in UTC, while the rules apply to Beijing time, eight hours ahead.
 */
#include "app/models/companion/companion_direct_demand_input.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Relabels the parsed clock as UTC without shifting it. For the texts used here, all ending in Z,
// this changes nothing; a text with another offset would keep its digits and become a different
// instant.
QDateTime utc(const char *iso)
{
    QDateTime instant = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    instant.setTimeSpec(Qt::UTC);
    return instant;
}

// Converts to UTC before printing, so results compare by instant to the second, whatever time spec
// the tested function returns.
QString iso(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

TEST(CompanionWholeNumber, TakesTrimmedDigitsOnly)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> value;
    };
    // Spaces around the digits and leading zeros are accepted, but a sign, a point, an exponent or
    // an inner space refuses the whole text. Full-width digits are refused although Unicode counts
    // them as digits. The last value has twenty digits and exceeds the qint64 maximum, so it gives
    // no value rather than a wrapped one.
    const Case cases[] = {
        {"0", 0},
        {" 12 ", 12},
        {"007", 7},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"1 2", std::nullopt},
        {"１２", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(companionWholeNumber(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(CompanionDirectDemandDates, EarliestDateLeavesTwelveHoursBeforeSixInTheMorning)
{
    struct Case
    {
        const char *now;      // UTC
        const char *earliest; // UTC; 22:00 is 06:00 Beijing of the next day
    };
    const Case cases[] = {
        // 20:00 Beijing: 06:00 tomorrow is only 10 hours away, so the day after.
        {"2026-12-16T12:00:00Z", "2026-12-17T22:00:00Z"},
        // 17:00 Beijing: 06:00 tomorrow is 13 hours away.
        {"2026-12-16T09:00:00Z", "2026-12-16T22:00:00Z"},
        // 18:00 sharp leaves exactly 12 hours, which is enough; a second later is not.
        {"2026-12-16T10:00:00Z", "2026-12-16T22:00:00Z"},
        {"2026-12-16T10:00:01Z", "2026-12-17T22:00:00Z"},
        // Past Beijing midnight the Beijing date has already turned.
        {"2026-12-16T17:00:00Z", "2026-12-17T22:00:00Z"},
        // Across a year end.
        {"2026-12-31T12:00:00Z", "2027-01-01T22:00:00Z"},
    };
    // The result has to be the first usable day, so it is tested from both sides: it passes the
    // time check itself, and the same clock a day earlier fails. For 12:00 UTC on the 16th, the
    // day earlier is 22:00 UTC that evening, only 10 hours ahead.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        const QDateTime earliest = companionDirectDemandEarliestDateStart(utc(c.now));
        EXPECT_EQ(iso(earliest), QString::fromLatin1(c.earliest));
        EXPECT_TRUE(companionDirectDemandTimeAllowed(earliest, utc(c.now)));
        EXPECT_FALSE(companionDirectDemandTimeAllowed(earliest.addDays(-1), utc(c.now)));
    }
    // A Beijing date starts at 06:00, which is 22:00 UTC on the previous day, so 1 January 2027
    // begins in December 2026 in UTC.
    EXPECT_EQ(iso(companionDirectDemandDateStart(QDate(2026, 12, 18))),
              QStringLiteral("2026-12-17T22:00:00Z"));
    EXPECT_EQ(iso(companionDirectDemandDateStart(QDate(2027, 1, 1))),
              QStringLiteral("2026-12-31T22:00:00Z"));
}

TEST(CompanionDirectDemandDates, TimeAllowedNeedsNoticeAndABeijingMorning)
{
    struct Case
    {
        const char *now;
        const char *start;
        bool allowed;
    };
    // In the first group every start is at least 12 hours ahead, so the Beijing clock alone
    // decides: 06:00 to 23:59 passes, 05:59 and 00:00 do not. In the second group the start is
    // 09:00 Beijing, so only the notice decides.
    const Case cases[] = {
        // 15:30 Beijing now.
        {"2026-12-16T07:30:00Z", "2026-12-16T19:30:00Z", false}, // 12 hours ahead, 03:30 Beijing
        {"2026-12-16T07:30:00Z", "2026-12-16T22:00:00Z", true},  // 06:00 Beijing
        {"2026-12-16T07:30:00Z", "2026-12-16T21:59:00Z", false}, // 05:59 Beijing
        {"2026-12-16T07:30:00Z", "2026-12-17T15:59:00Z", true},  // 23:59 Beijing
        {"2026-12-16T07:30:00Z", "2026-12-17T16:00:00Z", false}, // 00:00 Beijing
        // 21:00 Beijing now: exactly the notice, a second short of it.
        {"2026-12-16T13:00:00Z", "2026-12-17T01:00:00Z", true},
        {"2026-12-16T13:00:01Z", "2026-12-17T01:00:00Z", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.now) + " " + c.start);
        EXPECT_EQ(companionDirectDemandTimeAllowed(utc(c.start), utc(c.now)), c.allowed);
    }
}

// The limits the input is held against. The bounds are inclusive, as the cases at 60 and 480
// minutes, 4 adults and 2 children show, and the terms version is copied into the pricing body.
CompanionDirectDemandOptions options()
{
    CompanionDirectDemandOptions o;
    o.services.items = {
        {QStringLiteral("city_walk"), QStringLiteral("城市漫步"), QStringLiteral("外滩"),
         QStringLiteral("Asia/Shanghai")},
        {QStringLiteral("museum"), QStringLiteral("博物馆"), QStringLiteral("上海博物馆"),
         QStringLiteral("Asia/Shanghai")},
    };
    o.minDurationMinutes = 60;
    o.maxDurationMinutes = 480;
    o.maxAdults = 4;
    o.maxChildren = 2;
    o.termsVersion = 3;
    o.rules = QStringLiteral("规则");
    return o;
}

// 15:30 in Beijing on 16 December. Start times in the form tests are measured from here.
const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(7, 30), Qt::UTC);

// An input that passes every check. The padding around the location, duration and offer has to
// disappear in the body. The start is 06:00 Beijing on the 18th, the earliest clock allowed, and
// 38.5 hours after kNow.
CompanionDirectDemandInput validInput()
{
    CompanionDirectDemandInput input;
    input.serviceType = QStringLiteral("museum");
    input.locationName = QStringLiteral("  人民广场  ");
    input.durationText = QStringLiteral(" 120 ");
    input.adultsText = QStringLiteral("2");
    input.childrenText = QStringLiteral("1");
    input.offerText = QStringLiteral(" 12.5 ");
    input.startAt = QDateTime(QDate(2026, 12, 17), QTime(22, 0), Qt::UTC);
    return input;
}

// Compares the dumped text rather than parsed values, so a changed key order fails too. The offer
// " 12.5 " becomes 1250 minor units, and the start is written in UTC.
TEST(CompanionDirectDemandInput, PricingBodyKeepsTheServiceOrderOfKeys)
{
    const auto body = validInput().pricingBody(options(), kNow);
    // Stops the test here when there is no body, since the next check dereferences the optional.
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->dump(), R"({"service_type":"museum","location_name":"人民广场",)"
                            R"("duration_minutes":120,"start_at":"2026-12-17T22:00:00Z",)"
                            R"("adults":2,"children":1,"offered_price_minor":1250,)"
                            R"("terms_version":3})");
}

TEST(CompanionDirectDemandInput, PricingBodyNeedsEveryValueWithinTheOptions)
{
    struct Case
    {
        const char *name;
        std::function<void(CompanionDirectDemandInput &)> change;
        bool accepted;
    };
    // The location limit counts characters, not bytes: 160 of this character take 480 bytes in
    // UTF-8 and still pass. A blank child count is refused, not read as zero. The start at 19:00
    // UTC is 11.5 hours ahead, short of the notice; the one at 21:00 UTC has 37.5 hours but falls
    // at 05:00 Beijing.
    const Case cases[] = {
        {"no service", [](auto &i) { i.serviceType.clear(); }, false},
        {"service not offered", [](auto &i) { i.serviceType = QStringLiteral("disney"); }, false},
        {"blank location", [](auto &i) { i.locationName = QStringLiteral("   "); }, false},
        {"160 characters", [](auto &i) { i.locationName = QString(160, QChar(0x5730)); }, true},
        {"161 characters", [](auto &i) { i.locationName = QString(161, QChar(0x5730)); }, false},
        {"shortest duration", [](auto &i) { i.durationText = QStringLiteral("60"); }, true},
        {"longest duration", [](auto &i) { i.durationText = QStringLiteral("480"); }, true},
        {"too short", [](auto &i) { i.durationText = QStringLiteral("59"); }, false},
        {"too long", [](auto &i) { i.durationText = QStringLiteral("481"); }, false},
        {"fractional duration", [](auto &i) { i.durationText = QStringLiteral("90.0"); }, false},
        {"no adult", [](auto &i) { i.adultsText = QStringLiteral("0"); }, false},
        {"most adults", [](auto &i) { i.adultsText = QStringLiteral("4"); }, true},
        {"too many adults", [](auto &i) { i.adultsText = QStringLiteral("5"); }, false},
        {"no children", [](auto &i) { i.childrenText = QStringLiteral("0"); }, true},
        {"most children", [](auto &i) { i.childrenText = QStringLiteral("2"); }, true},
        {"too many children", [](auto &i) { i.childrenText = QStringLiteral("3"); }, false},
        {"children blank", [](auto &i) { i.childrenText.clear(); }, false},
        {"zero offer", [](auto &i) { i.offerText = QStringLiteral("0.00"); }, false},
        {"three decimals", [](auto &i) { i.offerText = QStringLiteral("1.005"); }, false},
        {"no start", [](auto &i) { i.startAt.reset(); }, false},
        {"start too soon",
         [](auto &i) { i.startAt = QDateTime(QDate(2026, 12, 16), QTime(19, 0), Qt::UTC); }, false},
        {"start before six Beijing",
         [](auto &i) { i.startAt = QDateTime(QDate(2026, 12, 17), QTime(21, 0), Qt::UTC); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from leaking into the next.
        CompanionDirectDemandInput input = validInput();
        c.change(input);
        EXPECT_EQ(input.pricingBody(options(), kNow).has_value(), c.accepted);
    }
    // The same input is refused once its start no longer leaves the notice.
    EXPECT_FALSE(validInput().pricingBody(options(), kNow.addSecs(27 * 3600)).has_value());
}

} // namespace
