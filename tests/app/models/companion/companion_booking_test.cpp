/*
 * Tests how bookings and pages of bookings are decoded, and how a booking's label follows from its
 * status and service type. Ordinary values fall back quietly when they cannot be read, but a bad
 * id or a malformed list throws. The error cases go through messageOf, which turns the exception
 * into text that can be compared.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/companion/companion_booking.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Runs decode and returns the message of the FormatException it throws, or the marker "<no error>"
// when it returns normally. Exceptions of other types are not caught here and reach the calling
// test.
QString messageOf(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const FormatException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(CompanionBooking, StatusLabelFollowsTheTableAndTheServiceType)
{
    struct Case
    {
        const char *status;
        const char *serviceType; // empty: the key is missing
        const char *label;
    };
    // BOOKED is worded by service type: city_walk has its own label, while a missing type reads
    // like shanghai_disney. Status codes keep their case, so "suspended" is known and "booked" is
    // not; changing the case before the lookup would break one of these rows.
    const Case cases[] = {
        {"BOOKED", "", "待出行"},
        {"BOOKED", "shanghai_disney", "待出行"},
        {"BOOKED", "city_walk", "待服务"},
        {"MATCHING", "city_walk", "等待人员接单"},
        {"AWAITING_PAYMENT", "", "待付款"},
        {"PAYMENT_PENDING", "", "付款结果确认中"},
        {"CLOSED", "", "已关闭"},
        {"suspended", "", "已暂停"},
        {"booked", "", "状态更新中"},
        {"", "", "状态更新中"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + "/" + c.serviceType);
        json object = {{"id", "b1"}, {"status", c.status}};
        if (*c.serviceType)
            object["service_type"] = c.serviceType;
        EXPECT_EQ(CompanionBooking::fromJson(object).statusLabel(), QString::fromUtf8(c.label));
    }
}

TEST(CompanionBooking, ReadsValuesLenientlyAndIdentityStrictly)
{
    const CompanionBooking booking = CompanionBooking::fromJson(
        {{"id", 17}, {"version", "4"}, {"start_at", "2026-01-31T16:30:00Z"}, {"product_title", nullptr}});
    EXPECT_EQ(booking.id, QStringLiteral("17"));
    EXPECT_EQ(booking.version, 4);
    EXPECT_EQ(booking.serviceType, QStringLiteral("shanghai_disney"));
    EXPECT_EQ(booking.productTitle, QString());
    ASSERT_TRUE(booking.startAt.has_value());
    // Qt writes the Z only for a time held in UTC, so this also shows that startAt was not turned
    // into local time.
    EXPECT_EQ(booking.startAt->toString(Qt::ISODate), QStringLiteral("2026-01-31T16:30:00Z"));
    EXPECT_FALSE(CompanionBooking::fromJson({{"id", "x"}, {"start_at", "soon"}, {"version", 12.5}})
                     .startAt.has_value());
    EXPECT_EQ(CompanionBooking::fromJson({{"id", "x"}, {"version", 12.5}}).version, 0);

    for (const json &object : {json{{"status", "BOOKED"}}, json{{"id", nullptr}}, json{{"id", ""}}}) {
        SCOPED_TRACE(object.dump());
        EXPECT_EQ(messageOf([&] { CompanionBooking::fromJson(object); }),
                  QStringLiteral("服务数据缺少标识"));
    }
}

TEST(CompanionBooking, APageFailsAsAWhole)
{
    const CompanionBookingPage page = CompanionBookingPage::fromJson(
        json::parse(R"({"items": [{"id": "a"}, {"id": "b"}], "next_cursor": "c2"})"));
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[1].id, QStringLiteral("b"));
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    EXPECT_FALSE(CompanionBookingPage::fromJson({{"items", json::array()}, {"next_cursor", nullptr}})
                     .nextCursor.has_value());

    // A text in place of the list and a missing list give the same error, whereas the empty array
    // above is a valid page.
    EXPECT_EQ(messageOf([] { CompanionBookingPage::fromJson({{"items", "none"}}); }),
              QStringLiteral("服务列表格式异常"));
    EXPECT_EQ(messageOf([] { CompanionBookingPage::fromJson(json::object()); }),
              QStringLiteral("服务列表格式异常"));
    EXPECT_EQ(messageOf([] {
                  CompanionBookingPage::fromJson(
                      json::parse(R"({"items": [{"id": "a"}, {"id": ""}]})"));
              }),
              QStringLiteral("服务数据缺少标识"));
    // The second element is a number, not an object. Only the fact that it throws FormatException
    // is pinned, not the message.
    EXPECT_NE(messageOf([] {
                  CompanionBookingPage::fromJson(json::parse(R"({"items": [{"id": "a"}, 3]})"));
              }),
              QStringLiteral("<no error>"));
}

} // namespace
