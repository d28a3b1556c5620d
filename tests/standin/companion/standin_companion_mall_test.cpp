// The points mall through real HTTP: its items a page at a time, buying one
// with points (version, stock, per-user limit, balance, one purchase per key),
// and cancelling the coupon, which gives the points and the stock back.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kV1 = QStringLiteral("/api/v1/companion");
// The LL suffix makes the product 64-bit, and it stays so when multiplied by an offer's days: 30
// days are 2,592,000,000 ms, more than a 32-bit int can hold.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;

// Each helper sends a fresh request as the account behind `phone`, so a JSON value kept in a test
// is a snapshot: after a purchase or a cancellation the balance, the stock and the versions have
// to be read again.
class StandinCompanionMall : public StandinSocial
{
protected:
    // The body is passed through untouched, so a test can leave the version out or send it with
    // the wrong type. Without a key the request gets a new one, so two such calls are two
    // purchases; passing the same key twice makes the second call a repeat of the first.
    HttpResult redeem(const QString &phone, const QString &item, json body,
                      std::optional<QString> key = std::nullopt)
    {
        return call(phone,
                    {"POST",
                     kV1 + QStringLiteral("/mall/items/") + item + QStringLiteral("/redemptions"),
                     std::move(body),
                     key.value_or(newKey()),
                     {},
                     {}});
    }
    // `version` is the coupon's own version, not the mall item's. The key is new on every call, so
    // a second cancellation is judged as a new request and not answered from the first one.
    HttpResult cancel(const QString &phone, const QString &coupon, qint64 version)
    {
        return call(phone, {"POST",
                            kV1 + QStringLiteral("/coupons/") + coupon +
                                QStringLiteral("/redemption-cancellations"),
                            json{{"expected_version", version}},
                            newKey(),
                            {},
                            {}});
    }
    // Asks for 50 because the default page holds three items. It reads one page and does not
    // follow next_cursor, so an item past the fiftieth would not be found.
    json items(const QString &phone)
    {
        return get(phone, kV1 + QStringLiteral("/mall/items?limit=50")).data()["items"];
    }
    // Returns a null JSON value when no item on that page has the id; a test that wants a clear
    // failure checks is_object() before using the fields.
    json itemOf(const QString &phone, const char *id)
    {
        for (const json &item : items(phone))
            if (item["id"] == id)
                return item;
        return nullptr;
    }
    // A missing balance reads as -1, which no real price can fit under. The default is a qint64
    // because value() takes its return type from it.
    qint64 points(const QString &phone)
    {
        return get(phone, kV1 + QStringLiteral("/benefits/account"))
            .data()
            .value("available_points", qint64(-1));
    }
    // The list holds cancelled coupons too, which is how a test can see a coupon's status after
    // cancelling it. A null value means that the id is not among the first 50.
    json couponOf(const QString &phone, const std::string &id)
    {
        const HttpResult page = get(phone, kV1 + QStringLiteral("/coupons?limit=50"));
        for (const json &coupon : page.data()["items"])
            if (coupon["id"] == id)
                return coupon;
        return nullptr;
    }
};

TEST_F(StandinCompanionMall, ItemsComeAPageAtATime)
{
    const HttpResult first = get(kStarPhone, kV1 + QStringLiteral("/mall/items"));
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(first.data()["items"].size(), 3u);
    // Stops here when the cursor is not a string, since the next request converts it to one.
    ASSERT_TRUE(first.data()["next_cursor"].is_string());
    // The cursor goes back percent-encoded, because it may hold characters that mean something
    // else inside a query string.
    const HttpResult second =
        get(kStarPhone, kV1 + QStringLiteral("/mall/items?cursor=") +
                            encoded(QString::fromStdString(first.data()["next_cursor"])));
    ASSERT_EQ(second.status, 200);
    EXPECT_FALSE(second.data()["items"].empty());
    EXPECT_TRUE(second.data()["next_cursor"].is_null());

    const json all = items(kStarPhone);
    // The two flags are gathered over the whole list, so the seeded items may come in any order as
    // long as one is sold out and one has no minimum order.
    bool soldOut = false;
    bool noThreshold = false;
    for (const json &item : all) {
        for (const char *key :
             {"id", "version", "title", "rules", "discount_minor", "min_order_minor", "points_cost",
              "stock", "valid_days", "per_user_limit"})
            EXPECT_TRUE(item.contains(key)) << key;
        soldOut |= item["stock"] == 0;
        noThreshold |= item["min_order_minor"] == 0;
    }
    EXPECT_TRUE(soldOut);
    EXPECT_TRUE(noThreshold);
    // Both bases answer.
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v2/companion/mall/items")).status, 200);
}

// Buys one item and follows the purchase through everything it touches: balance, stock, item
// version, coupon and ledger. The same request is sent twice, and the checks after it expect the
// effects of a single purchase.
TEST_F(StandinCompanionMall, RedeemingTakesThePointsOnceAndMakesACoupon)
{
    const qint64 before = points(kStarPhone);
    const json offer = itemOf(kStarPhone, "mall-101");
    ASSERT_TRUE(offer.is_object());
    const qint64 cost = offer["points_cost"];
    // Without enough points the purchase would be refused for the balance, so the test stops
    // before that could be taken for another failure.
    ASSERT_GE(before, cost);

    const QString key = newKey();
    const HttpResult done = redeem(kStarPhone, QStringLiteral("mall-101"),
                                   {{"expected_version", offer["version"]}}, key);
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    const json coupon = done.data();
    EXPECT_EQ(coupon["status"], "available");
    EXPECT_EQ(coupon["title"], offer["title"]);
    EXPECT_EQ(coupon["points_cost"], cost);
    EXPECT_EQ(coupon["discount_minor"], offer["discount_minor"]);
    // The equality below is exact to the millisecond. It holds because the server's time is the
    // test's `clock`, which nothing advances between the purchase and the check.
    const qint64 expires =
        QDateTime::fromString(QString::fromStdString(coupon["expires_at"]), Qt::ISODateWithMs)
            .toMSecsSinceEpoch();
    EXPECT_EQ(expires, clock->epochMillis() + offer["valid_days"].get<qint64>() * kDay);
    EXPECT_EQ(points(kStarPhone), before - cost);

    // The same request again buys nothing more.
    const HttpResult again = redeem(kStarPhone, QStringLiteral("mall-101"),
                                    {{"expected_version", offer["version"]}}, key);
    // The first purchase raised the item's version, so this request now names an old one. That it
    // still gets 200 shows that a known key is answered before the version is looked at.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.data()["id"], coupon["id"]);
    EXPECT_EQ(points(kStarPhone), before - cost);

    const json after = itemOf(kStarPhone, "mall-101");
    EXPECT_EQ(after["stock"], offer["stock"].get<qint64>() - 1);
    EXPECT_GT(after["version"].get<qint64>(), offer["version"].get<qint64>());
    // The coupon is the account's, with what it cost; the ledger says why.
    EXPECT_EQ(couponOf(kStarPhone, coupon["id"])["points_cost"], cost);
    // The ledger lists the newest entry first, so index 0 is the purchase just made, with what was
    // spent as a negative delta.
    const json ledger =
        get(kStarPhone, kV1 + QStringLiteral("/benefits/ledger?asset=points")).data()["items"];
    ASSERT_FALSE(ledger.empty());
    EXPECT_EQ(ledger[0]["delta"], -cost);
    EXPECT_EQ(ledger[0]["reason"], "兑换 · " + offer["title"].get<std::string>());
}

TEST_F(StandinCompanionMall, TheServerDecidesOnVersionStockLimitAndPoints)
{
    const json limited = itemOf(kStarPhone, "mall-103"); // one per user
    // Uses up the one purchase that mall-103 allows this account, which the third row of the table
    // depends on. It also raises the item's version, hence the 2 in that row.
    ASSERT_EQ(
        redeem(kStarPhone, QStringLiteral("mall-103"), {{"expected_version", limited["version"]}})
            .status,
        200);
    // One refusal per row. Sold-out stock, a used-up limit and too few points share the code
    // 40925, so it is the account and the item of a row that decide which rule is met; an outdated
    // version has its own code, 40904. The last two rows leave the version out and send it as a
    // string, and both count as malformed.
    const struct
    {
        const char *phone;
        const char *item;
        json body;
        int status;
        long long code;
    } cases[] = {
        {"13800000001", "mall-101", {{"expected_version", 99}}, 409, 40904},
        {"13800000001", "mall-104", {{"expected_version", 1}}, 409, 40925},
        {"13800000001", "mall-103", {{"expected_version", 2}}, 409, 40925},
        {"13800000002", "mall-101", {{"expected_version", 1}}, 409, 40925},
        {"13800000001", "nope", {{"expected_version", 1}}, 404, -2},
        {"13800000001", "mall-101", json::object(), 400, 40001},
        {"13800000001", "mall-101", {{"expected_version", "1"}}, 400, 40001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " " + c.item + " " + c.body.dump());
        const QString phone = QString::fromLatin1(c.phone);
        const qint64 before = points(phone);
        const HttpResult refused = redeem(phone, QString::fromLatin1(c.item), c.body);
        EXPECT_EQ(refused.status, c.status) << refused.body.toStdString();
        // -2 marks a row whose code is not compared, only its HTTP status.
        if (c.code != -2) {
            EXPECT_EQ(refused.code(), c.code);
        }
        EXPECT_EQ(points(phone), before);
    }
    // An id is one path segment: "a/b" encoded names no item.
    EXPECT_EQ(redeem(kStarPhone, QStringLiteral("mall-101%2Fx"), {{"expected_version", 1}}).status,
              404);
}

TEST_F(StandinCompanionMall, CancellingABoughtCouponGivesThePointsAndStockBack)
{
    const qint64 before = points(kStarPhone);
    const json offer = itemOf(kStarPhone, "mall-102");
    const HttpResult done =
        redeem(kStarPhone, QStringLiteral("mall-102"), {{"expected_version", offer["version"]}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    const std::string id = done.data()["id"];
    // Proves that the points really left the account. Otherwise a purchase that took nothing would
    // also pass the later check that the balance is back at `before`.
    ASSERT_EQ(points(kStarPhone), before - offer["points_cost"].get<qint64>());

    const json coupon = couponOf(kStarPhone, id);
    const HttpResult cancelled =
        cancel(kStarPhone, QString::fromStdString(id), coupon["version"].get<qint64>());
    ASSERT_EQ(cancelled.status, 200) << cancelled.body.toStdString();
    EXPECT_EQ(points(kStarPhone), before);
    // Compares with the stock read before the purchase: one down, one up again.
    EXPECT_EQ(itemOf(kStarPhone, "mall-102")["stock"], offer["stock"]);
    EXPECT_EQ(couponOf(kStarPhone, id)["status"], "cancelled");
    const json ledger =
        get(kStarPhone, kV1 + QStringLiteral("/benefits/ledger?asset=points")).data()["items"];
    // Giving the points back is an entry of its own at the top of the ledger, with the cost as a
    // positive delta.
    EXPECT_EQ(ledger[0]["delta"], offer["points_cost"]);

    // Once only.
    const json now = couponOf(kStarPhone, id);
    // The version is the current one and the key is new, so the 409 comes from the coupon's state
    // and not from a stale version or a replayed answer.
    EXPECT_EQ(cancel(kStarPhone, QString::fromStdString(id), now["version"].get<qint64>()).status,
              409);
    EXPECT_EQ(points(kStarPhone), before);

    // A cancelled redemption leaves the per-user limit as it was.
    json limited = itemOf(kStarPhone, "mall-103"); // one per user
    const HttpResult first =
        redeem(kStarPhone, QStringLiteral("mall-103"), {{"expected_version", limited["version"]}});
    ASSERT_EQ(first.status, 200);
    const std::string firstId = first.data()["id"];
    ASSERT_EQ(cancel(kStarPhone, QString::fromStdString(firstId),
                     couponOf(kStarPhone, firstId)["version"].get<qint64>())
                  .status,
              200);
    // Read again because buying and cancelling change the item, and the second purchase has to
    // name the version it has now.
    limited = itemOf(kStarPhone, "mall-103");
    EXPECT_EQ(
        redeem(kStarPhone, QStringLiteral("mall-103"), {{"expected_version", limited["version"]}})
            .status,
        200);
    // A new starting point: mall-103 stays bought this time, so the balance no longer equals
    // `before`.
    const qint64 afterLimited = points(kStarPhone);

    // A seeded coupon cost nothing and gives nothing back.
    const json seeded = couponOf(kStarPhone, "cpn-1001");
    EXPECT_EQ(seeded["points_cost"], 0);
    ASSERT_EQ(
        cancel(kStarPhone, QStringLiteral("cpn-1001"), seeded["version"].get<qint64>()).status,
        200);
    EXPECT_EQ(points(kStarPhone), afterLimited);
}

} // namespace
