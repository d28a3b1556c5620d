// The companion catalogue through real HTTP: the products, pricing rules and
// direct-demand options as the client decodes them, the three kinds of quote
// with every refusal of their bodies, bookings made from a quote (once, by
// its owner, before it expires), re-quotes and revisions, and what the
// control changes.
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_direct_demand.h"
#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_product.h"
#include "tests/standin/standin_social_fixture.h"
#include "companion/companion_benefits.h"
#include "world/database.h"

#include <QDateTime>
#include <QTimeZone>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The helpers take a path relative to one of these bases. Posting and reading default to v1, and a
// test passes kV2 where it wants the same route under the other base.
const QString kV1 = QStringLiteral("/api/v1/companion");
const QString kV2 = QStringLiteral("/api/v2/companion");
const QString kControl = QStringLiteral("/control/companion");
// Milliseconds, so it adds directly to now(): one minute is 60,000 and kDay is 86,400,000.
constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kDay = 24 * 60 * kMinute;

// Fixture with the shared steps of these tests. The three body builders return requests the
// service accepts, and a test changes one key to see that key refused. A usual run goes from a
// body through quoteOf() to a quote, through book() to an order, and through order() to its later
// state. Times are built from now(), so they stay valid when a test moves the clock with
// advance().
class StandinCompanionCatalog : public StandinSocial
{
protected:
    // Read from the fixture's clock rather than the system's, so expectations computed after
    // advance() use the moved time too.
    qint64 now() const { return clock->epochMillis(); }

    // `hour`:00 Beijing time, `days` after today's Beijing date.
    qint64 beijing(int days, int hour) const
    {
        // The offset is in seconds: 8 * 3600 = 28,800. The date has to be taken in this zone
        // before days are added. At 20:00 UTC on the 1st it is already the 2nd in Beijing, so
        // beijing(2, 10) gives 10:00 on the 4th there, which is 02:00 UTC.
        const QTimeZone zone(8 * 3600);
        QDateTime at = QDateTime::fromMSecsSinceEpoch(now(), zone).addDays(days);
        // Setting the time of day also clears minutes, seconds and milliseconds, so iso() loses
        // nothing and a value read back can be compared exactly.
        at.setTime(QTime(hour, 0));
        return at.toMSecsSinceEpoch();
    }
    // Qt::ISODate writes whole seconds, so milliseconds are dropped. Formatting in UTC ends the
    // text with Z, and a start time without a zone is refused by the quote route.
    static std::string iso(qint64 millis)
    {
        return QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc())
            .toString(Qt::ISODate)
            .toStdString();
    }

    json read(const QString &path, const QString &base = kV1)
    {
        // Checked with EXPECT because gtest's ASSERT macros need a function that returns void.
        // After a failed status the helper still goes on and returns whatever data() gives.
        const HttpResult result = get(kStarPhone, base + path);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }
    // The default key is evaluated anew at each call, so two calls that leave it out are two
    // separate writes. To test a resend, pass the same key twice; to test a missing key, pass a
    // null QString.
    HttpResult post(const QString &phone, const QString &path, const json &body,
                    const QString &key = newKey(), const QString &base = kV1)
    {
        return call(phone, {"POST", base + path, body, key, {}, {}});
    }
    // Control calls carry neither an account nor an idempotency key, and they have a prefix of
    // their own, so kV1 and kV2 play no part here.
    HttpResult control(const QString &path, const json &body)
    {
        return call({}, {"PUT", kControl + path, body, {}, {}, {}});
    }

    // A body POST /quotes accepts: the city walk, two days ahead.
    json walkQuoteBody() const
    {
        json body = json::object();
        body["product_id"] = "p-201";
        // Even late in the Beijing evening this lies at least 34 hours ahead, well past the 120
        // minutes' notice the walk needs, so the good body does not depend on when the test runs.
        body["start_at"] = iso(beijing(2, 10));
        body["adults"] = 2;
        body["children"] = 1;
        return body;
    }
    // An offer on a pricing rule. The version has to match the rule's current one: 2 is accepted
    // here, while the refusal table sends 1 and gets 409. Prices are in fen, so 16800 is 168.00
    // yuan.
    json demandQuoteBody() const
    {
        json body = json::object();
        body["pricing_rule_id"] = "r-201";
        body["expected_rule_version"] = 2;
        body["offered_price_minor"] = 16800;
        body["start_at"] = iso(beijing(2, 14));
        body["adults"] = 1;
        body["children"] = 0;
        return body;
    }
    json directQuoteBody() const
    {
        json body = json::object();
        body["service_type"] = "city_walk";
        // The spaces around the place are deliberate: the direct-demand test expects the order to
        // hold the name without them.
        body["location_name"] = " 上海武康路 ";
        body["duration_minutes"] = 180;
        // Six o'clock is an accepted hour and five is not, so this body sits right at the early
        // edge. Three days ahead leaves at least 54 hours, far more than the twelve the route asks
        // for.
        body["start_at"] = iso(beijing(3, 6));
        body["adults"] = 2;
        body["children"] = 0;
        body["offered_price_minor"] = 20000;
        body["terms_version"] = 1;
        return body;
    }
    // Takes just the id from the quote, so a test can pair one account's quote with another
    // account's request. The name is padded on purpose, to show that the order stores it trimmed.
    json contact(const json &quote) const
    {
        return {{"quote_id", quote["id"]},
                {"contact_name", " 星河旅人 "},
                {"contact_phone", "13800000001"},
                {"notes", "想多拍照"}};
    }

    // Sends a fresh key, so calling it twice with the same body gives two independent quotes. The
    // coupon test relies on this to hold two quotes for one coupon.
    json quoteOf(const char *path, const json &body, const QString &phone = kStarPhone,
                 const QString &base = kV1)
    {
        const HttpResult result = post(phone, QString::fromLatin1(path), body, newKey(), base);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }
    // Spends the quote: a second booking from it answers 409. The phone has to be the account that
    // asked for the quote, since another account gets 404.
    json book(const json &quote, const QString &phone = kStarPhone, const QString &base = kV1)
    {
        const HttpResult result =
            post(phone, QStringLiteral("/bookings"), contact(quote), newKey(), base);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }

    // Takes a record's JSON and hides the base fixture's idOf, which takes a phone. That is why
    // the coupon test writes StandinSocial::idOf in full when it needs an account id.
    // get<std::string>() throws if the id is not a string.
    static QString idOf(const json &record)
    {
        return QString::fromStdString(record["id"].get<std::string>());
    }
    json order(const QString &id, const QString &phone = kStarPhone)
    {
        // Reads under v2 although orders are booked under v1 by default, so a lookup also shows
        // that both bases see the same order. The phone matters, because the allowed actions
        // depend on who is asking.
        const HttpResult result = get(phone, kV2 + QStringLiteral("/bookings/") + id);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }
    bool listed(const QString &phone, const QString &query, const QString &id)
    {
        // Reads one page of up to 50 orders and does not follow a cursor, so an order further down
        // counts as not listed. The query is joined after an ampersand and must not start with
        // one.
        const HttpResult result = get(phone, kV1 + QStringLiteral("/bookings?limit=50&") + query);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        for (const json &item : result.data()["items"])
            if (idOf(item) == id)
                return true;
        return false;
    }
};

TEST_F(StandinCompanionCatalog, ProductsRulesAndOptionsDecodeAsTheClientReadsThem)
{
    const json page = read(QStringLiteral("/products"));
    const auto products = CompanionPage<CompanionProduct>::fromJson(page);
    // A fatal check on the count, then a check that there is no cursor: the catalogue fits on one
    // page, so the loop below sees the whole of it.
    ASSERT_EQ(products.items.size(), 6);
    EXPECT_FALSE(products.nextCursor.has_value());
    int disney = 0;
    int otherWorkflow = 0;
    int otherZone = 0;
    for (const CompanionProduct &product : products.items) {
        ASSERT_TRUE(product.admissionVerifiedUntil.has_value()) << product.id.toStdString();
        // Admission runs 60 days from the clock's present. Both sides are cut to whole seconds so
        // that the milliseconds in now() cannot make them differ.
        EXPECT_EQ(product.admissionVerifiedUntil->toMSecsSinceEpoch() / 1000,
                  (now() + 60 * kDay) / 1000);
        EXPECT_GT(product.durationMinutes, 0);
        EXPECT_GT(product.priceMinor, 0);
        EXPECT_GE(product.maxAdults, 1);
        EXPECT_TRUE(product.coverImageUrl.isEmpty()) << "the stand-in is plain http";
        // Each comparison adds 0 or 1, so these three are counts of matching products, checked
        // after the loop.
        disney += product.serviceType == QLatin1String("shanghai_disney");
        otherWorkflow += product.workflow != QLatin1String("scheduled_service_v1");
        otherZone += product.timezone != QLatin1String("Asia/Shanghai");
        // One product reads the same on its own, under either base.
        for (const QString &base : {kV1, kV2})
            EXPECT_EQ(
                CompanionProduct::fromJson(read(QStringLiteral("/products/") + product.id, base)),
                product);
    }
    EXPECT_EQ(disney, 2);
    // Products with another workflow or time zone are still listed. The refusal table shows the
    // other half: quotes for p-401 and p-501 answer 409.
    EXPECT_EQ(otherWorkflow, 1);
    EXPECT_EQ(otherZone, 1);
    EXPECT_EQ(get(kStarPhone, kV1 + QStringLiteral("/products/p-999")).status, 404);
    // An empty phone sends the request without an account, so even reading the catalogue needs a
    // login.
    EXPECT_EQ(call({}, {"GET", kV1 + QStringLiteral("/products"), {}, {}, {}, {}}).status, 401);

    const auto rules =
        CompanionPage<CompanionProduct>::fromJson(read(QStringLiteral("/demand-options")));
    // Pricing rules decode with the same type as products. Their versions differ, so a client that
    // sent one rule's version with the other would be noticed.
    ASSERT_EQ(rules.items.size(), 2);
    EXPECT_NE(rules.items[0].version, rules.items[1].version);

    const auto options =
        CompanionDirectDemandOptions::fromJson(read(QStringLiteral("/direct-demand-options")));
    EXPECT_EQ(options.services.items.size(), 2);
    EXPECT_EQ(options.termsVersion, 1);

    // The control leaves one service open and raises the terms version.
    EXPECT_EQ(control(QStringLiteral("/direct-demand-options"), {{"services", 1}}).status, 200);
    auto changed =
        CompanionDirectDemandOptions::fromJson(read(QStringLiteral("/direct-demand-options")));
    ASSERT_EQ(changed.services.items.size(), 1);
    EXPECT_EQ(changed.services.items[0].serviceType, QStringLiteral("city_walk"));
    EXPECT_EQ(control(QStringLiteral("/direct-demand-options"), {{"terms_version", 2}}).status,
              200);
    // Read under v2 after the earlier reads under v1: the control's change applies to both bases.
    // The request named just terms_version, so the single open service from the step before must
    // still be there.
    changed =
        CompanionDirectDemandOptions::fromJson(read(QStringLiteral("/direct-demand-options"), kV2));
    EXPECT_EQ(changed.termsVersion, 2);
    EXPECT_EQ(changed.services.items.size(), 1) << "the other setting stays";
    // Three is more than the two services listed at the start, and the control refuses it instead
    // of cutting it down.
    EXPECT_EQ(control(QStringLiteral("/direct-demand-options"), {{"services", 3}}).status, 400);
}

TEST_F(StandinCompanionCatalog, ACatalogueQuoteFixesThePriceForTenMinutes)
{
    const json answer = quoteOf("/quotes", walkQuoteBody());
    const CompanionQuote quote = CompanionQuote::fromJson(answer);
    EXPECT_FALSE(quote.id.isEmpty());
    EXPECT_EQ(quote.totalMinor, 18000);
    EXPECT_EQ(quote.payableMinor, 18000);
    ASSERT_TRUE(quote.expiresAt.has_value());
    // The life counts from the clock's present, so the expected expiry is now() plus 600,000
    // milliseconds, compared in whole seconds.
    EXPECT_EQ(quote.expiresAt->toMSecsSinceEpoch() / 1000, (now() + 10 * kMinute) / 1000);

    // The same key and body answer the first quote again.
    const QString key = newKey();
    // The key is kept in a variable because a default argument would make a new one for the second
    // call, and that would be a second quote rather than a replay.
    const HttpResult first = post(kStarPhone, QStringLiteral("/quotes"), walkQuoteBody(), key);
    const HttpResult again = post(kStarPhone, QStringLiteral("/quotes"), walkQuoteBody(), key);
    EXPECT_EQ(first.data()["id"], again.data()["id"]);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/quotes"), walkQuoteBody(), QString()).status, 400)
        << "a write without a key";
}

TEST_F(StandinCompanionCatalog, RefusesEveryBadKeyOfAQuoteBodyInOrder)
{
    // One refusal: the route, a label for failure output, the change that spoils a good body, and
    // the answer expected. Adding a case means adding a row, as the loop below picks the body by
    // route.
    struct Case
    {
        const char *path;
        const char *name;
        std::function<void(json &)> spoil;
        int status;
        // Looked for inside the answer's message, so a fragment is enough. An empty string is
        // found in any message, which leaves the 404 rows checking the status alone.
        const char *message;
    };
    // Half of the notice needed, so the refusal does not hang on a few seconds either way.
    const qint64 tooSoon = now() + 60 * kMinute; // the walk needs 120 minutes' notice
    // The start is still an hour inside the 60-day admission, but the walk lasts 180 minutes and
    // would end two hours after it. The refusal must therefore come from checking the end and not
    // just the start.
    const qint64 tooLate = now() + 60 * kDay - 60 * kMinute;
    const std::vector<Case> cases = {
        {"/quotes", "no product", [](json &b) { b.erase("product_id"); }, 400, "请选择服务"},
        {"/quotes", "unknown product", [](json &b) { b["product_id"] = "p-999"; }, 404, ""},
        {"/quotes", "another workflow", [](json &b) { b["product_id"] = "p-401"; }, 409,
         "暂不支持在线预约"},
        {"/quotes", "another time zone", [](json &b) { b["product_id"] = "p-501"; }, 409,
         "暂不支持在线预约"},
        {"/quotes", "start not a time", [](json &b) { b["start_at"] = "tomorrow"; }, 400,
         "出行时间格式无效"},
        {"/quotes", "start without zone", [](json &b) { b["start_at"] = "2030-01-01T10:00:00"; },
         400, "出行时间格式无效"},
        {"/quotes", "start too soon", [&](json &b) { b["start_at"] = iso(tooSoon); }, 400,
         "所选时间已不可预约"},
        {"/quotes", "end after admission", [&](json &b) { b["start_at"] = iso(tooLate); }, 400,
         "所选时间已不可预约"},
        {"/quotes", "no adult", [](json &b) { b["adults"] = 0; }, 400, "成人数量"},
        {"/quotes", "adults above limit", [](json &b) { b["adults"] = 7; }, 400, "成人数量"},
        {"/quotes", "adults as text", [](json &b) { b["adults"] = "2"; }, 400, "成人数量"},
        {"/quotes", "children above limit", [](json &b) { b["children"] = 4; }, 400, "儿童数量"},
        {"/quotes", "negative children", [](json &b) { b["children"] = -1; }, 400, "儿童数量"},
        {"/quotes", "unknown coupon", [](json &b) { b["coupon_id"] = "c-none"; }, 400,
         "优惠券不可用"},
        // The first bad key in the body's order is the one named.
        {"/quotes", "time before people",
         [&](json &b) {
             // Both keys are bad, and the message expected is the one about time. If the head
             // count were checked first, this row would fail although the status is 400 either
             // way.
             b["adults"] = 0;
             b["start_at"] = iso(tooSoon);
         },
         400, "所选时间已不可预约"},
        {"/demand-quotes", "unknown rule", [](json &b) { b["pricing_rule_id"] = "r-9"; }, 404, ""},
        {"/demand-quotes", "stale rule version", [](json &b) { b["expected_rule_version"] = 1; },
         409, "服务规则已更新"},
        {"/demand-quotes", "offer of nothing", [](json &b) { b["offered_price_minor"] = 0; }, 400,
         "报价需在"},
        {"/demand-quotes", "offer above a million yuan",
         [](json &b) { b["offered_price_minor"] = 100'000'001; }, 400, "报价需在"},
        {"/demand-quotes", "offer in yuan with decimals",
         [](json &b) { b["offered_price_minor"] = 168.5; }, 400, "报价需在"},
        {"/demand-quotes", "offer before time",
         [&](json &b) {
             // The same idea on the demand route: with a bad price and a bad time together, the
             // price is the one to be named.
             b["offered_price_minor"] = 0;
             b["start_at"] = iso(tooSoon);
         },
         400, "报价需在"},
        {"/direct-demand-quotes", "service not offered",
         [](json &b) { b["service_type"] = "museum_visit"; }, 400, "暂未开放"},
        {"/direct-demand-quotes", "blank place", [](json &b) { b["location_name"] = "  "; }, 400,
         "请填写服务地点"},
        {"/direct-demand-quotes", "place too long",
         [](json &b) { b["location_name"] = std::string(161, 'a'); }, 400, "请填写服务地点"},
        {"/direct-demand-quotes", "too short", [](json &b) { b["duration_minutes"] = 59; }, 400,
         "服务时长"},
        {"/direct-demand-quotes", "too long", [](json &b) { b["duration_minutes"] = 721; }, 400,
         "服务时长"},
        {"/direct-demand-quotes", "within twelve hours",
         [&](json &b) { b["start_at"] = iso(now() + 11 * 60 * kMinute); }, 400,
         "不满足提前预约要求"},
        {"/direct-demand-quotes", "before six in Beijing",
         [&](json &b) { b["start_at"] = iso(beijing(3, 5)); }, 400, "不满足提前预约要求"},
        {"/direct-demand-quotes", "adults above limit", [](json &b) { b["adults"] = 7; }, 400,
         "成人数量"},
        {"/direct-demand-quotes", "offer above a million yuan",
         [](json &b) { b["offered_price_minor"] = 100'000'001; }, 400, "报价需在"},
        {"/direct-demand-quotes", "old terms", [](json &b) { b["terms_version"] = 0; }, 400,
         "版本"},
        {"/direct-demand-quotes", "terms since changed", [](json &b) { b["terms_version"] = 2; },
         409, "服务规则已更新"},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        // Whatever is not one of the first two routes gets the direct-demand body, so a row for a
        // new route needs a branch here. The body is built afresh on each pass, so one row's
        // damage does not reach the next.
        json body = path == QLatin1String("/quotes")          ? walkQuoteBody()
                    : path == QLatin1String("/demand-quotes") ? demandQuoteBody()
                                                              : directQuoteBody();
        c.spoil(body);
        const HttpResult result = post(kStarPhone, path, body);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.body.toStdString();
        // find() returns npos when the fragment is absent, so this passes when the message
        // contains it.
        EXPECT_NE(result.message().find(c.message), std::string::npos)
            << c.name << ": " << result.message();
    }
    // Each untouched body is good: the refusals came from the one spoiled key.
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/demand-quotes"), demandQuoteBody()).status, 200);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/direct-demand-quotes"), directQuoteBody()).status,
              200);
    // Twelve hours ahead at a whole minute is just allowed.
    json edge = directQuoteBody();
    // Rounds up to the next whole minute, then adds twelve hours. At 09:30:20 that is 09:31 plus
    // twelve hours, 21:31. Rounding down would land a little under twelve hours and be refused.
    qint64 start = (now() / kMinute + 1) * kMinute + 12 * 60 * kMinute;
    // The rule against starts before six in Beijing also applies, so an early result moves on by
    // whole hours. At 15:10 the first try is 03:11, which becomes 06:11. In that case the start is
    // more than twelve hours ahead and the exact edge is not what is tested.
    while (QDateTime::fromMSecsSinceEpoch(start, QTimeZone(8 * 3600)).time().hour() < 6)
        start += 60 * kMinute;
    edge["start_at"] = iso(start);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/direct-demand-quotes"), edge).status, 200);
}

TEST_F(StandinCompanionCatalog, ABookingFromAQuoteWaitsForAServicePersonAndTheQuoteIsSpent)
{
    const json quote = quoteOf("/quotes", walkQuoteBody());
    const json booking = book(quote);
    const CompanionBooking decoded = CompanionBooking::fromJson(booking);
    EXPECT_EQ(decoded.status, QStringLiteral("MATCHING"));
    EXPECT_EQ(decoded.version, 1);
    EXPECT_EQ(decoded.productId, QStringLiteral("p-201"));
    EXPECT_EQ(decoded.totalMinor, 18000);
    EXPECT_EQ(decoded.payableMinor, 18000);
    EXPECT_EQ(decoded.adults, 2);
    EXPECT_EQ(decoded.children, 1);
    EXPECT_EQ(decoded.contactName, QStringLiteral("星河旅人")) << "trimmed";
    EXPECT_EQ(decoded.durationMinutes, 180);
    // Fatal, because the next line dereferences both times.
    ASSERT_TRUE(decoded.startAt && decoded.endAt);
    EXPECT_EQ(decoded.startAt->secsTo(*decoded.endAt), 180 * 60);
    EXPECT_FALSE(decoded.isDirectDemand());
    EXPECT_FALSE(decoded.isBuyerOffer());
    EXPECT_TRUE(decoded.can(QStringLiteral("revise")));
    EXPECT_TRUE(decoded.can(QStringLiteral("cancel")));
    const QString id = idOf(booking);

    // The buyer lists it first; an approved service person may claim it.
    EXPECT_TRUE(listed(kStarPhone, QStringLiteral("scope=buyer&status_group=matching"), id));
    EXPECT_TRUE(listed(kMaplePhone, QStringLiteral("scope=available"), id));
    // The allowed actions depend on the reader: the buyer may revise and cancel, while a service
    // person who has not claimed the order sees claim and nothing else.
    EXPECT_EQ(order(id, kMaplePhone)["allowed_actions"], json::array({"claim"}));

    // The quote is spent, and nobody else's.
    const HttpResult reused = post(kStarPhone, QStringLiteral("/bookings"), contact(quote));
    EXPECT_EQ(reused.status, 409);
    EXPECT_NE(reused.message().find("已用于预约"), std::string::npos);
    const json other = quoteOf("/quotes", walkQuoteBody());
    // Another account's quote answers 404, the same status as the made-up id below, so the status
    // does not tell a stranger whether the quote exists.
    EXPECT_EQ(post(kMomoPhone, QStringLiteral("/bookings"), contact(other)).status, 404);
    json unknown = contact(other);
    unknown["quote_id"] = "q-999999";
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings"), unknown).status, 404);

    // A resend with the same key gets the same order, not a second one.
    const json third = quoteOf("/quotes", walkQuoteBody());
    const QString key = newKey();
    const HttpResult once = post(kStarPhone, QStringLiteral("/bookings"), contact(third), key);
    const HttpResult twice = post(kStarPhone, QStringLiteral("/bookings"), contact(third), key);
    ASSERT_EQ(once.status, 200);
    EXPECT_EQ(once.data()["id"], twice.data()["id"]);
}

TEST_F(StandinCompanionCatalog, RefusesBadContactsAndExpiredQuotes)
{
    struct Case
    {
        const char *name;
        const char *key;
        // Held as JSON so that one column can carry text, a number or null. A nullptr row sends
        // the key with a null value; it does not leave the key out.
        json value;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"blank name", "contact_name", "   ", "请填写联系姓名"},
        {"long name", "contact_name", std::string(51, 'a'), "请填写联系姓名"},
        {"no phone", "contact_phone", nullptr, "请填写有效手机号"},
        {"short phone", "contact_phone", "1380000000", "请填写有效手机号"},
        {"long phone", "contact_phone", "138000000011", "请填写有效手机号"},
        {"phone not starting with 1", "contact_phone", "23800000001", "请填写有效手机号"},
        {"phone with a dash", "contact_phone", "138-0000-0001", "请填写有效手机号"},
        {"notes too long", "notes", std::string(1001, 'a'), "1000"},
        {"notes not text", "notes", 5, "1000"},
    };
    // One quote serves all the rows. This works because a refused booking does not spend it, which
    // the padded booking after the loop confirms.
    const json quote = quoteOf("/quotes", walkQuoteBody());
    for (const Case &c : cases) {
        json body = contact(quote);
        body[c.key] = c.value;
        const HttpResult result = post(kStarPhone, QStringLiteral("/bookings"), body);
        EXPECT_EQ(result.status, 400) << c.name << ": " << result.body.toStdString();
        EXPECT_NE(result.message().find(c.message), std::string::npos) << c.name;
    }
    // Padded phone digits are fine; the refusals left the quote unused.
    json padded = contact(quote);
    padded["contact_phone"] = " 13800000001 ";
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings"), padded).status, 200);

    // Ten minutes on, a quote is gone.
    const json late = quoteOf("/quotes", walkQuoteBody());
    // Exactly the quote's life and not a moment more: a quote is already expired at the instant
    // named in expires_at.
    advance(10min);
    const HttpResult expired = post(kStarPhone, QStringLiteral("/bookings"), contact(late));
    EXPECT_EQ(expired.status, 409);
    EXPECT_NE(expired.message().find("报价已过期"), std::string::npos);

    // The control shortens the life of new quotes.
    ASSERT_EQ(control(QStringLiteral("/quote-life"), {{"seconds", 5}}).status, 200);
    const json brief = quoteOf("/quotes", walkQuoteBody());
    EXPECT_EQ(QDateTime::fromString(QString::fromStdString(brief["expires_at"]), Qt::ISODate)
                      .toMSecsSinceEpoch() /
                  1000,
              (now() + 5000) / 1000);
    // The same boundary with the shortened life: five seconds on, the five-second quote must be
    // refused.
    advance(5s);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings"), contact(brief)).status, 409);
    // Null puts the usual life back. The next quote still books nine minutes later, which a
    // five-second life would not allow.
    ASSERT_EQ(control(QStringLiteral("/quote-life"), {{"seconds", nullptr}}).status, 200);
    const json usual = quoteOf("/quotes", walkQuoteBody());
    advance(9min);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings"), contact(usual)).status, 200);
}

// What the control arranges for the next write happens to a booking too: the
// direct-demand page's "核对发布结果" relies on a held or lost answer.
TEST_F(StandinCompanionCatalog, TheNextWriteMayFailOrLoseItsAnswer)
{
    // Arms one fault for the account's next write. It is used up by that write: after the dropped
    // answer the same request goes through. A failed ASSERT in here leaves just the lambda, and
    // the test goes on.
    const auto nextWrite = [&](const char *fault) {
        const json body = {{"phone", "13800000001"}, {"fault", fault}};
        ASSERT_EQ(
            call({}, {"PUT", kControl + QStringLiteral("/next-write"), body, {}, {}, {}}).status,
            200);
    };
    // Counts the buyer's orders on one page of 50, so the comparisons work while the buyer has
    // fewer than that. The test compares with a count taken beforehand, not with a fixed number.
    const auto orders = [&] {
        const HttpResult result =
            get(kStarPhone, kV1 + QStringLiteral("/bookings?scope=buyer&limit=50"));
        return result.data()["items"].size();
    };
    const json quote = quoteOf("/direct-demand-quotes", directQuoteBody(), kStarPhone, kV2);
    const size_t before = orders();

    nextWrite("unavailable");
    // The write is refused before anything is stored, so the same quote is still good for the next
    // attempt.
    const HttpResult refused =
        post(kStarPhone, QStringLiteral("/bookings"), contact(quote), newKey(), kV2);
    EXPECT_EQ(refused.code(), 50304);
    EXPECT_EQ(orders(), before) << "nothing done";

    nextWrite("drop");
    const QString key = newKey();
    // Status 0 stands for no HTTP answer at all. The order has been made by then, so the client
    // cannot tell this from a failure without asking again.
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings"), contact(quote), key, kV2).status, 0)
        << "no answer";
    EXPECT_EQ(orders(), before + 1) << "but published";
    advance(2s);
    // The key has to be the one from the lost request. The quote is spent by now, so a new key
    // would be refused with 409 instead of returning the order.
    const HttpResult checked =
        post(kStarPhone, QStringLiteral("/bookings"), contact(quote), key, kV2);
    ASSERT_EQ(checked.status, 200) << "the same key settles it";
    EXPECT_EQ(checked.data()["source_kind"], "direct_demand_v1");
    EXPECT_EQ(orders(), before + 1) << "and publishes nothing twice";
}

TEST_F(StandinCompanionCatalog, ADirectDemandIsQuotedAndPublishedUnderEitherBase)
{
    // Quote and booking use the same base within a pass, and each pass makes its own order from a
    // fresh quote.
    for (const QString &base : {kV2, kV1}) {
        const json quote = quoteOf("/direct-demand-quotes", directQuoteBody(), kStarPhone, base);
        EXPECT_EQ(quote["total_minor"], 20000);
        EXPECT_EQ(quote["payable_minor"], 20000);
        const CompanionBooking booking = CompanionBooking::fromJson(book(quote, kStarPhone, base));
        EXPECT_TRUE(booking.isDirectDemand());
        EXPECT_EQ(booking.status, QStringLiteral("MATCHING"));
        EXPECT_EQ(booking.serviceType, QStringLiteral("city_walk"));
        EXPECT_EQ(booking.locationName, QStringLiteral("上海武康路"));
        EXPECT_EQ(booking.durationMinutes, 180);
        EXPECT_EQ(booking.providerIncomeMinor, 0) << "the buyer never sees the income";
    }
    const CompanionBooking offer =
        CompanionBooking::fromJson(book(quoteOf("/demand-quotes", demandQuoteBody())));
    EXPECT_TRUE(offer.isBuyerOffer());
    EXPECT_EQ(offer.totalMinor, 16800);
    // For an offer on a rule the product id holds the pricing rule's id, and the total is the
    // buyer's offer from the request.
    EXPECT_EQ(offer.productId, QStringLiteral("r-201"));
}

TEST_F(StandinCompanionCatalog, ClosedSalesRefuseNewOrdersButNotRevisions)
{
    const json booking = book(quoteOf("/quotes", walkQuoteBody()));
    // Made while sales are still open, so the 403 on booking it below comes from the closed sales
    // and not from a missing quote.
    const json quote = quoteOf("/quotes", walkQuoteBody());
    ASSERT_EQ(
        control(QStringLiteral("/sales"), {{"phone", "13800000001"}, {"enabled", false}}).status,
        200);
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/companion/status")).data()["sales_enabled"],
              false);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/quotes"), walkQuoteBody()).status, 403);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings"), contact(quote)).status, 403);
    // A revision names the order's version and carries no quote, so it can go through while quotes
    // and new bookings are refused.
    json revision = {{"expected_version", booking["version"]},
                     {"start_at", iso(beijing(4, 9))},
                     {"adults", 1},
                     {"children", 0},
                     {"notes", ""}};
    EXPECT_EQ(
        post(kStarPhone, QStringLiteral("/bookings/%1/revise").arg(idOf(booking)), revision).status,
        200);

    // Opened again, a quote is answered.
    ASSERT_EQ(
        control(QStringLiteral("/sales"), {{"phone", "13800000001"}, {"enabled", true}}).status,
        200);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/quotes"), walkQuoteBody()).status, 200);
    // The switch belongs to an account, so a phone without one answers 404.
    EXPECT_EQ(
        control(QStringLiteral("/sales"), {{"phone", "13900000000"}, {"enabled", true}}).status,
        404);
}

TEST_F(StandinCompanionCatalog, ARequoteClosesTheOrderAndANewOneWaits)
{
    const json first = book(quoteOf("/quotes", walkQuoteBody()));
    const QString oldId = idOf(first);
    json body = walkQuoteBody();
    // Another product and another day, so the checks below can tell the renewed order from the old
    // one.
    body["product_id"] = "p-301";
    body["start_at"] = iso(beijing(5, 13));
    const json quote = quoteOf("/quotes", body);
    const QString path = QStringLiteral("/bookings/%1/requote").arg(oldId);

    // A stale version, or a stranger, leave everything as it was.
    EXPECT_EQ(post(kStarPhone, path, {{"quote_id", quote["id"]}, {"expected_version", 7}}).code(),
              40904);
    EXPECT_EQ(post(kMomoPhone, path, {{"quote_id", quote["id"]}, {"expected_version", 1}}).status,
              404);
    EXPECT_EQ(order(oldId)["status"], "MATCHING");

    // Uses the quote and version from the refused attempts, so it also proves that those neither
    // spent the quote nor raised the version.
    const HttpResult done =
        post(kStarPhone, path, {{"quote_id", quote["id"]}, {"expected_version", 1}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    const json renewed = done.data();
    EXPECT_NE(idOf(renewed), oldId);
    EXPECT_EQ(renewed["status"], "MATCHING");
    EXPECT_EQ(renewed["product_id"], "p-301");
    EXPECT_EQ(renewed["contact_name"], first["contact_name"]) << "contact and notes carry over";
    EXPECT_EQ(renewed["notes"], first["notes"]);
    // A re-quote touches two orders: the old one closes, moving from version 1 to 2, and a new one
    // with its own id waits for a service person.
    const json closed = order(oldId);
    EXPECT_EQ(closed["status"], "CLOSED");
    EXPECT_EQ(closed["version"], 2);
    EXPECT_TRUE(closed["allowed_actions"].empty());

    // Only an order that has not been paid for may be re-quoted.
    const json again = quoteOf("/quotes", walkQuoteBody());
    // A seeded order. Its current version is read and sent back, so the version check passes and
    // the refusal can be put down to the order's state.
    const json booked = order(QStringLiteral("1008"));
    const HttpResult refused =
        post(kStarPhone, QStringLiteral("/bookings/1008/requote"),
             {{"quote_id", again["id"]}, {"expected_version", booked["version"]}});
    EXPECT_EQ(refused.code(), 40901);
}

TEST_F(StandinCompanionCatalog, ARevisionChangesTimePeopleAndNotesOfAWaitingOrder)
{
    const json booking = book(quoteOf("/quotes", walkQuoteBody()));
    const QString path = QStringLiteral("/bookings/%1/revise").arg(idOf(booking));
    // The valid revision that the rows below spoil one key at a time. It names version 1, so it
    // keeps working just as long as the refused attempts leave the version alone.
    const json good = {{"expected_version", 1},
                       {"start_at", iso(beijing(6, 15))},
                       {"adults", 3},
                       {"children", 0},
                       {"notes", " 改到下午 "}};
    struct Case
    {
        const char *name;
        const char *key;
        json value;
        int status;
    };
    const std::vector<Case> cases = {
        {"stale version", "expected_version", 0, 409},
        {"no version", "expected_version", nullptr, 400},
        {"start too soon", "start_at", iso(now() + 30 * kMinute), 400},
        {"adults above limit", "adults", 7, 400},
        {"children above limit", "children", 4, 400},
        {"notes too long", "notes", std::string(1001, 'a'), 400},
    };
    for (const Case &c : cases) {
        json body = good;
        body[c.key] = c.value;
        EXPECT_EQ(post(kStarPhone, path, body).status, c.status) << c.name;
    }
    EXPECT_EQ(post(kMomoPhone, path, good).status, 404);

    // Comes after the refusals with the same body. If one of them had changed the order, version 1
    // would be stale here and this would answer 409.
    const HttpResult done = post(kStarPhone, path, good);
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    const CompanionBooking revised = CompanionBooking::fromJson(done.data());
    EXPECT_EQ(revised.status, QStringLiteral("MATCHING"));
    EXPECT_EQ(revised.version, 2);
    EXPECT_EQ(revised.adults, 3);
    EXPECT_EQ(revised.notes, QStringLiteral("改到下午"));
    EXPECT_EQ(revised.startAt->toMSecsSinceEpoch(), beijing(6, 15));
    // The request carries no end time. The end moves with the new start: 15:00 plus 180 minutes is
    // 18:00.
    EXPECT_EQ(revised.startAt->secsTo(*revised.endAt), 180 * 60) << "the duration stays";
    EXPECT_EQ(done.data()["events"].back()["type"], "demand_revised");

    // A direct demand keeps the twelve-hour rule.
    const json demand = book(quoteOf("/direct-demand-quotes", directQuoteBody()));
    // The order is new, so version 1 from the good body is right for it too. The start is six
    // hours ahead, half of the notice a direct demand needs.
    json soon = good;
    soon["start_at"] = iso(now() + 6 * 60 * kMinute);
    EXPECT_EQ(
        post(kStarPhone, QStringLiteral("/bookings/%1/revise").arg(idOf(demand)), soon).status,
        400);

    // Once a service person holds it, the order can no longer be revised.
    json claim = {{"expected_version", 2}};
    ASSERT_EQ(
        post(kMaplePhone, QStringLiteral("/bookings/%1/claim").arg(idOf(booking)), claim).status,
        200);
    json late = good;
    late["expected_version"] = 3;
    EXPECT_EQ(post(kStarPhone, path, late).code(), 40901);
}

// The demo buyer's seeded coupons, as quotes weigh them.
TEST_F(StandinCompanionCatalog, ACouponCountsOnlyForItsProductThresholdAndTime)
{
    // Two of the test's own, one at the walk's very price and one a fen above.
    standin::CompanionBenefits benefits(world().db());
    for (const auto &[id, minimum] :
         {std::pair{"own-at", qint64(18000)}, std::pair{"own-above", qint64(18001)}}) {
        standin::CompanionCouponRecord coupon;
        coupon.id = QString::fromLatin1(id);
        coupon.userId = StandinSocial::idOf(kStarPhone);
        coupon.title = coupon.id;
        coupon.status = QStringLiteral("available");
        coupon.discountMinor = 1000;
        // The two coupons sit either side of the threshold. With 18000 the walk's price just
        // reaches it and 18000 - 1000 = 17000 is payable; with 18001 the order is one fen short
        // and is refused.
        coupon.minOrderMinor = minimum;
        coupon.expiresAt = now() + kDay;
        coupon.createdAt = now();
        benefits.saveCoupon(coupon);
    }
    struct Case
    {
        const char *coupon;
        const char *product;
        // An optional because zero is a real answer: cpn-1002 on p-201 leaves 0 to pay, which is
        // not the same as a refusal.
        std::optional<qint64> payable; // none: refused
        const char *message;
    };
    const std::vector<Case> cases = {
        {"cpn-1001", "p-101", 63000, ""},
        {"cpn-1001", "p-201", {}, "门槛"},
        {"cpn-1002", "p-201", 0, ""},
        {"cpn-1002", "p-301", {}, "不适用"},
        {"cpn-1003", "p-201", {}, "过期"},
        {"cpn-1004", "p-301", 22000, ""},
        {"cpn-1004", "p-201", {}, "不适用"},
        {"cpn-1005", "p-101", {}, "门槛"},
        {"cpn-1006", "p-102", {}, "不可使用"},
        {"cpn-1007", "p-201", {}, "过期"},
        {"own-at", "p-201", 17000, ""},
        {"own-above", "p-201", {}, "门槛"},
        {"cpn-9999", "p-201", {}, "优惠券不可用"},
    };
    // Quoting does not use up a coupon. cpn-1002 is quoted in this loop and twice more below, and
    // stays available until a booking is made with it.
    for (const Case &c : cases) {
        json body = walkQuoteBody();
        body["product_id"] = c.product;
        body["start_at"] = iso(beijing(3, 10));
        body["coupon_id"] = c.coupon;
        const HttpResult result = post(kStarPhone, QStringLiteral("/quotes"), body);
        const std::string name = std::string(c.coupon) + " on " + c.product;
        // Tests whether a value is present, not whether it is non-zero, so the row with 0 to pay
        // takes the accepted branch.
        if (c.payable) {
            ASSERT_EQ(result.status, 200) << name << ": " << result.body.toStdString();
            EXPECT_EQ(result.data()["payable_minor"], *c.payable) << name;
            EXPECT_EQ(result.data()["coupon_id"], c.coupon) << name;
        } else {
            EXPECT_EQ(result.status, 400) << name << ": " << result.body.toStdString();
            EXPECT_NE(result.message().find(c.message), std::string::npos)
                << name << ": " << result.message();
        }
    }
    // Coupons are the account's own.
    json foreign = walkQuoteBody();
    foreign["coupon_id"] = "cpn-1002";
    // The coupon exists, but for another account. It answers 400, as an unknown coupon id does.
    EXPECT_EQ(post(kMomoPhone, QStringLiteral("/quotes"), foreign).status, 400);

    // The whole-price coupon: an order with nothing to pay, and the coupon is spent,
    // so a second quote made with it before can no longer book.
    json whole = walkQuoteBody();
    whole["coupon_id"] = "cpn-1002";
    const json first = quoteOf("/quotes", whole);
    // Both quotes have to be made before the booking. Afterwards the coupon is used and a new
    // quote with it is refused, as the last request of this block shows.
    const json second = quoteOf("/quotes", whole);
    const json booking = book(first);
    EXPECT_EQ(booking["total_minor"], 18000);
    // The discount covers the whole price of 18000, while the total keeps the price before the
    // coupon.
    EXPECT_EQ(booking["payable_minor"], 0);
    EXPECT_EQ(benefits.coupon(StandinSocial::idOf(kStarPhone), QStringLiteral("cpn-1002"))->status,
              QStringLiteral("used"));
    const HttpResult late = post(kStarPhone, QStringLiteral("/bookings"), contact(second));
    // The second quote is itself unspent and in time, so the coupon is checked again when booking.
    // A spent coupon gives 409 here, but 400 when a new quote is asked for.
    EXPECT_EQ(late.status, 409);
    EXPECT_NE(late.message().find("优惠券已使用"), std::string::npos);
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/quotes"), whole).status, 400);

    // Once a service person is accepted, nothing is to be paid but confirmed.
    const QString id = idOf(booking);
    ASSERT_EQ(
        post(kMaplePhone, QStringLiteral("/bookings/%1/claim").arg(id), {{"expected_version", 1}})
            .status,
        200);
    // The claim moved the order from version 1 to 2, so the buyer's decision has to name 2.
    const HttpResult accepted =
        post(kStarPhone, QStringLiteral("/bookings/%1/candidate-decisions").arg(id),
             {{"expected_version", 2}, {"decision", "accept"}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "AWAITING_PAYMENT");
    // JSON arrays compare in order, so this fixes both the set of actions and their sequence.
    EXPECT_EQ(accepted.data()["allowed_actions"],
              json::array({"confirm_zero_payment", "cancel", "messages"}));
}

} // namespace
