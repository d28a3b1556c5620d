/*
 * Checks how companion benefit paths are split into a fixed path and query items, and how the
 * benefit, account and coupon providers turn replies into values. The first test calls the
 * splitting function directly; the others build a CompanionWorld, register a reply, subscribe to a
 * provider and then wait on its future. What was sent is read from the server's log afterwards,
 * with queries compared in decoded form.
 */
#include "app/api/companion/companion_benefit_providers.h"
#include "companion_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kAccount = QStringLiteral("/api/v1/companion/benefits/account");
const QString kLedger = QStringLiteral("/api/v1/companion/benefits/ledger");
const QString kCoupons = QStringLiteral("/api/v1/companion/coupons");

// next_cursor is sent even when there is no further page, as an explicit null instead of being
// left out.
FakeReply pageReply(const json &items, const json &next = nullptr)
{
    return FakeReply::envelope({{"items", items}, {"next_cursor", next}});
}

QList<std::pair<QString, QString>> sortedItems(const QUrlQuery &query)
{
    QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    std::sort(items.begin(), items.end());
    return items;
}

TEST(CompanionBenefitRequest, ThePathsOwnQueryBecomesItemsBesideTheCursor)
{
    struct Case
    {
        const char *path;
        std::optional<QString> cursor;
        const char *fixed;
        json query;
    };
    // A repeated key becomes an array in its original order, so asset=cash&asset=points gives
    // ["cash", "points"]. Escapes in the path are decoded, and a cursor passed as an argument
    // replaces one already in the path: "fresh" wins over "stale". The cursor "a&b=c?d" stays one
    // raw value, with its special characters untouched.
    const Case cases[] = {
        {"/benefits/coupons", std::nullopt, "/benefits/coupons", json::object()},
        {"/benefits/coupons", QStringLiteral("c2"), "/benefits/coupons", {{"cursor", "c2"}}},
        {"/benefits/ledger?asset=cash",
         QStringLiteral("a&b=c?d"),
         "/benefits/ledger",
         {{"asset", "cash"}, {"cursor", "a&b=c?d"}}},
        {"/benefits/ledger?asset=cash&asset=points",
         std::nullopt,
         "/benefits/ledger",
         {{"asset", {"cash", "points"}}}},
        {"/benefits/ledger?asset=%E7%A7%AF%E5%88%86&cursor=stale",
         QStringLiteral("fresh"),
         "/benefits/ledger",
         {{"asset", "积分"}, {"cursor", "fresh"}}},
        {"/benefits/ledger?", std::nullopt, "/benefits/ledger", json::object()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const auto [path, query] = companionBenefitRequest(QString::fromUtf8(c.path), c.cursor);
        EXPECT_EQ(path.text(), QString::fromUtf8(c.fixed));
        EXPECT_EQ(query, c.query);
    }
}

TEST(CompanionBenefitProviders, APageOfAListWithItsOwnQueryAndTheCursor)
{
    CompanionWorld w;
    w.allowCompanion();
    w.server.on("GET", kLedger,
                pageReply({{{"id", "l1"}, {"asset", "cash"}, {"amount_minor", 1500}}}, "n2"));
    // The cursor holds a space and an ampersand, which would split or alter the query if it were
    // joined in unescaped; after decoding it must still be one item, "c 1&x".
    const CompanionBenefitQuery query{QStringLiteral("/benefits/ledger?asset=cash"),
                                      QStringLiteral("c 1&x")};
    // Stays in scope to the end of the test, so the provider is being listened to while its future
    // is awaited.
    auto watching = w.container.listen(companionBenefitItemsProvider(query), [](const auto &) {});
    const auto page =
        runTask(w.container.read(companionBenefitItemsProvider(query).future()).result());
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].amountMinor, 1500);
    EXPECT_EQ(page.nextCursor, QStringLiteral("n2"));

    const auto sent = w.server.requestsTo("GET", kLedger);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sortedItems(sent[0].query),
              (QList<std::pair<QString, QString>>{{"asset", "cash"}, {"cursor", "c 1&x"}}));
}

TEST(CompanionBenefitProviders, ARowWithoutIdFailsThePage)
{
    CompanionWorld w;
    w.allowCompanion();
    // The first row is valid and only the second lacks an id, so this shows that one bad row
    // rejects the whole page instead of dropping out alone.
    w.server.on("GET", kLedger, pageReply({{{"id", "l1"}}, {{"title", "无标识"}}}));
    const CompanionBenefitQuery query{QStringLiteral("/benefits/ledger"), std::nullopt};
    auto watching = w.container.listen(companionBenefitItemsProvider(query), [](const auto &) {});
    try {
        runTask(w.container.read(companionBenefitItemsProvider(query).future()).result());
        // Reached only if the read did not throw, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "the page decoded";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message(), "服务数据缺少标识");
    }
    EXPECT_TRUE(w.server.requestsTo("GET", kLedger).first().query.isEmpty())
        << "no cursor on the first page";
}

TEST(CompanionBenefitProviders, TheAccountKeepsUnreportedCountsAbsent)
{
    CompanionWorld w;
    w.allowCompanion();
    w.server.on("GET", kAccount,
                FakeReply::envelope({{"version", 3},
                                     {"available_points", 120},
                                     {"cash_channel_enabled", true},
                                     {"available_coupon_count", 2}}));
    auto watching = w.container.listen(companionAccountProvider, [](const auto &) {});
    const CompanionAccount account =
        runTask(w.container.read(companionAccountProvider.future()).result());
    EXPECT_EQ(account.availablePoints, 120);
    EXPECT_TRUE(account.cashChannelEnabled);
    EXPECT_EQ(account.availableCouponCount, 2);
    // The reply leaves this amount out, and it has to stay empty instead of becoming 0, so that
    // "not reported" can be told from "nothing pending".
    EXPECT_EQ(account.pendingInvitationRewardMinor, std::nullopt);
    EXPECT_EQ(w.server.requestsTo("GET", kAccount).first().header("authorization"),
              QByteArray("Bearer t-42"));
}

TEST(CompanionBenefitProviders, CouponPagesSendTheCursorOnlyWhenGiven)
{
    CompanionWorld w;
    w.allowCompanion();
    w.server.on("GET", kCoupons,
                pageReply({{{"id", "c1"}, {"product_id", "p-101"}, {"status", "available"}}}, "n"));
    // The cursor is the provider's argument, so the two rounds read two separate providers and
    // each sends its own request, which makes the total of 2 checked below.
    for (const std::optional<QString> &cursor :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("n"))}) {
        auto watching =
            w.container.listen(companionSelectableCouponsProvider(cursor), [](const auto &) {});
        const auto page =
            runTask(w.container.read(companionSelectableCouponsProvider(cursor).future()).result());
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items[0].productId, "p-101");
    }
    const auto sent = w.server.requestsTo("GET", kCoupons);
    ASSERT_EQ(sent.size(), 2);
    // The log is in order of sending: the first entry belongs to the round without a cursor, and
    // its query must be empty, without even a bare cursor key.
    EXPECT_TRUE(sent[0].query.isEmpty());
    EXPECT_EQ(sent[1].query.query(QUrl::FullyDecoded), "cursor=n");
}

} // namespace
