// The benefits reads through real HTTP: the demo buyer's coupons a page at a
// time, the cursor that cannot be forged, and the account summary's count of
// coupons an order could still use.
#include "app/models/companion/companion_benefit.h"
#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_selectable_coupon.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Serves as the default base of allCoupons and of the tests' own paths; only the comparison at the
// end of the first test passes the v2 base instead.
const QString kV1 = QStringLiteral("/api/v1/companion");

class StandinCompanionBenefits : public StandinSocial
{
protected:
    // Every coupon of `phone`, page by page, and the number of pages.
    std::pair<json, int> allCoupons(const QString &phone, const QString &base = kV1)
    {
        json all = json::array();
        int pages = 0;
        QString path = base + QStringLiteral("/coupons");
        while (true) {
            const HttpResult result = get(phone, path);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            // EXPECT_EQ does not leave the function, so a refused read has to break here before
            // its items are touched. The short circuit leaves such a page uncounted. The bound
            // keeps an endless chain of cursors from hanging the test: an eleventh page ends the
            // loop with pages at 11 and its items left out.
            if (result.status != 200 || ++pages > 10)
                break;
            for (const json &item : result.data()["items"])
                all.push_back(item);
            const json &next = result.data()["next_cursor"];
            if (next.is_null())
                break;
            // The cursor goes through encoded() because it is placed in a query string, where a
            // reserved character would change its meaning.
            path = base + QStringLiteral("/coupons?cursor=") +
                   encoded(QString::fromStdString(next.get<std::string>()));
        }
        return {all, pages};
    }

    // Returns a pointer into the given array, so the array must outlive it. An unknown id gives
    // null, which is why callers assert the result before they dereference it.
    static const json *byId(const json &coupons, const char *id)
    {
        for (const json &coupon : coupons)
            if (coupon["id"] == id)
                return &coupon;
        return nullptr;
    }
};

TEST_F(StandinCompanionBenefits, TheBuyersCouponsCoverEveryReasonAcrossTwoPages)
{
    const auto [coupons, pages] = allCoupons(kStarPhone);
    EXPECT_EQ(pages, 2);
    ASSERT_EQ(coupons.size(), 7u);
    const qint64 now = clock->epochMillis();
    // Turns expires_at into milliseconds, comparable with the fixture's clock. It needs a string:
    // get<std::string>() throws on null, so cpn-1007, which has no expiry, is checked with
    // is_null() instead.
    const auto expiry = [](const json &coupon) {
        return QDateTime::fromString(
                   QString::fromStdString(coupon["expires_at"].get<std::string>()), Qt::ISODate)
            .toMSecsSinceEpoch();
    };

    // With no product and a threshold of 30000, this coupon fits any product once the order is
    // large enough, for example the order of 68000 used further down.
    const json *usable = byId(coupons, "cpn-1001");
    ASSERT_TRUE(usable);
    EXPECT_EQ((*usable)["status"], "available");
    EXPECT_TRUE((*usable)["product_id"].is_null());
    EXPECT_GT(expiry(*usable), now);
    EXPECT_EQ((*usable)["discount_minor"], 5000);
    EXPECT_EQ((*usable)["min_order_minor"], 30000);

    const json *whole = byId(coupons, "cpn-1002");
    ASSERT_TRUE(whole);
    EXPECT_EQ((*whole)["product_id"], "p-201");
    EXPECT_GE((*whole)["discount_minor"].get<qint64>(), 18000) << "the city walk's whole price";

    const json *expired = byId(coupons, "cpn-1003");
    ASSERT_TRUE(expired);
    // The status stays "available" after the expiry has passed, so a reader has to compare
    // expires_at with the time and cannot go by the status alone.
    EXPECT_EQ((*expired)["status"], "available");
    EXPECT_LT(expiry(*expired), now);

    ASSERT_TRUE(byId(coupons, "cpn-1004"));
    EXPECT_EQ((*byId(coupons, "cpn-1004"))["product_id"], "p-301");
    ASSERT_TRUE(byId(coupons, "cpn-1005"));
    // 68000 is the order amount the client test uses below; a threshold above it makes this the
    // coupon that fails on the amount.
    EXPECT_GT((*byId(coupons, "cpn-1005"))["min_order_minor"].get<qint64>(), 68000);
    ASSERT_TRUE(byId(coupons, "cpn-1006"));
    EXPECT_EQ((*byId(coupons, "cpn-1006"))["status"], "used");
    ASSERT_TRUE(byId(coupons, "cpn-1007"));
    EXPECT_TRUE((*byId(coupons, "cpn-1007"))["expires_at"].is_null());

    const auto [viaV2, v2Pages] = allCoupons(kStarPhone, QStringLiteral("/api/v2/companion"));
    // Comparing whole arrays checks the order of the coupons and each field, not just the ids.
    EXPECT_EQ(viaV2, coupons) << "the same list on the v2 base";
}

TEST_F(StandinCompanionBenefits, CursorsAreTheListsOwnAndLimitsAreChecked)
{
    const HttpResult first = get(kStarPhone, kV1 + QStringLiteral("/coupons?limit=2"));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.data()["items"].size(), 2u);
    // Two of seven coupons leave more to read, so next_cursor must be a string here;
    // get<std::string>() would throw on null.
    const QString cursor = QString::fromStdString(first.data()["next_cursor"].get<std::string>());

    const HttpResult second =
        get(kStarPhone, kV1 + QStringLiteral("/coupons?limit=2&cursor=") + encoded(cursor));
    ASSERT_EQ(second.status, 200);
    // The first page took cpn-1001 and cpn-1002, so the second must open with the third coupon:
    // nothing repeated and nothing skipped.
    EXPECT_EQ(second.data()["items"][0]["id"], "cpn-1003");

    // One changed character in a genuine cursor is refused just like an invented one, and a limit
    // of zero or of letters gets the same status and code.
    for (const QString &path :
         {kV1 + QStringLiteral("/coupons?cursor=") + encoded(cursor + QStringLiteral("x")),
          kV1 + QStringLiteral("/coupons?cursor=made-up"), kV1 + QStringLiteral("/coupons?limit=0"),
          kV1 + QStringLiteral("/coupons?limit=abc")}) {
        SCOPED_TRACE(path.toStdString());
        const HttpResult refused = get(kStarPhone, path);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.code(), 40001);
    }
    // Another account's list has its own cursors.
    EXPECT_EQ(get(kMaplePhone, kV1 + QStringLiteral("/coupons?cursor=") + encoded(cursor)).status,
              400);
}

TEST_F(StandinCompanionBenefits, AnotherAccountHasNoCouponsAndStrangersAreRefused)
{
    const HttpResult other = get(kMaplePhone, kV1 + QStringLiteral("/coupons"));
    ASSERT_EQ(other.status, 200);
    // Having no coupons is a normal answer: 200 with an empty list and a null cursor, not a 404.
    EXPECT_TRUE(other.data()["items"].empty());
    EXPECT_TRUE(other.data()["next_cursor"].is_null());
    EXPECT_EQ(get(kMaplePhone, kV1 + QStringLiteral("/benefits/account"))
                  .data()["available_coupon_count"],
              0);

    // These calls go to http directly and pass no access token, so the 401 comes from the missing
    // sign-in.
    EXPECT_EQ(http->get(kV1 + QStringLiteral("/coupons")).status, 401);
    EXPECT_EQ(http->get(kV1 + QStringLiteral("/benefits/account")).status, 401);
}

TEST_F(StandinCompanionBenefits, TheAccountCountsCouponsAnOrderCouldStillUse)
{
    const HttpResult result = get(kStarPhone, kV1 + QStringLiteral("/benefits/account"));
    ASSERT_EQ(result.status, 200) << result.body.toStdString();
    const json &account = result.data();
    // 1001, 1002, 1004 and 1005: not the expired, the used or the unverified one.
    EXPECT_EQ(account["available_coupon_count"], 4);
    EXPECT_EQ(account["cash_channel_enabled"], false);
    EXPECT_TRUE(account["version"].is_number_integer());

    // Moving the clock 21 days on takes one coupon out of the count, 4 to 3, with no write in
    // between: the count depends on the time of the read.
    advance(std::chrono::hours(24 * 21));
    EXPECT_EQ(
        get(kStarPhone, kV1 + QStringLiteral("/benefits/account")).data()["available_coupon_count"],
        3)
        << "the museum coupon lapsed after 20 days";
}

TEST_F(StandinCompanionBenefits, TheClientReadsOneCouponForEachReasonOnADisneyDay)
{
    const auto [coupons, pages] = allCoupons(kStarPhone);
    const QDateTime now = clock->nowUtc();
    QStringList reasons;
    for (const json &row : coupons) {
        const auto coupon = CompanionSelectableCoupon::fromJson(row);
        // unavailableReason gives no value when the coupon can be used; "usable" stands in for
        // that so each coupon yields one string.
        reasons << coupon.item.id + QLatin1Char(':') +
                       coupon.unavailableReason(QStringLiteral("p-101"), 68000, now)
                           .value_or(QStringLiteral("usable"));
    }
    // For p-101 at 68000, cpn-1002 and cpn-1004 belong to p-201 and p-301, cpn-1005 has too high a
    // threshold and cpn-1007 has no expiry to check. The list comparison also fixes the order in
    // which the pages delivered the coupons.
    EXPECT_EQ(reasons,
              (QStringList{"cpn-1001:usable", "cpn-1002:不适用于当前套餐", "cpn-1003:已过期",
                           "cpn-1004:不适用于当前套餐", "cpn-1005:未达到使用门槛",
                           "cpn-1006:已使用", "cpn-1007:有效期待核验"}));
    // The city walk takes its whole-price coupon and nothing with a threshold above it.
    const auto whole = CompanionSelectableCoupon::fromJson(*byId(coupons, "cpn-1002"));
    // The coupon refused above for p-101 is accepted for its own product, so the refusal came from
    // the product and not from the coupon's state.
    EXPECT_EQ(whole.unavailableReason(QStringLiteral("p-201"), 18000, now), std::nullopt);

    const CompanionAccount account = CompanionAccount::fromJson(
        get(kStarPhone, kV1 + QStringLiteral("/benefits/account")).data());
    EXPECT_EQ(account.availableCouponCount, 4);
    EXPECT_FALSE(account.cashChannelEnabled);
}

} // namespace
