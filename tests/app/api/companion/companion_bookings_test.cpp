/*
 * Checks how a page of companion bookings is requested and decoded, and how it fails, against a
 * scripted server. Each test builds its own CompanionWorld, scripts the status and list replies,
 * then calls bookings() on the repository or reads companionBookingsProvider. It ends by looking
 * at the recorded requests, the decoded page or the error. The replies are scripted before the
 * read starts, so the request finds its answer waiting.
 */
#include "app/api/companion/companion_bookings_provider.h"
#include "companion_world.h"
#include "tests/app/api/client/network_test_support.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// With next left out, next_cursor goes out as JSON null: a page with nothing after it.
FakeReply pageReply(const json &items, const json &next = nullptr)
{
    return FakeReply::envelope({{"items", items}, {"next_cursor", next}});
}

// The companion gate reads the status before any other companion request.
void allowCompanion(CompanionWorld &w)
{
    w.server.on("GET", kCompanionStatus,
                FakeReply::envelope({{"enabled", true}, {"history_enabled", true}}));
}

TEST(CompanionBookings, SendsTheScopeTheLimitAndOnlyTheQueriesGiven)
{
    struct Case
    {
        std::optional<QString> cursor;
        std::optional<QString> group;
        const char *query;
    };
    // A group of "all" and an empty group give the same query as no group at all; status_group is
    // sent only for a group such as "payment".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "scope=buyer&limit=20"},
        {std::nullopt, QStringLiteral("all"), "scope=buyer&limit=20"},
        {std::nullopt, QStringLiteral(""), "scope=buyer&limit=20"},
        {QStringLiteral("c 2/x"), QStringLiteral("payment"),
         "scope=buyer&limit=20&status_group=payment&cursor=c 2/x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        CompanionWorld w;
        allowCompanion(w);
        w.server.on("GET", kCompanionBookings, pageReply(json::array()));
        // The subscription is held to the end of the scope, so the provider has a listener while
        // the task runs.
        auto holding = w.container.listen(companionRepositoryProvider, [](const auto &) {});
        runTask(w.container.read(companionRepositoryProvider)
                    ->bookings(QStringLiteral("buyer"), c.cursor, c.group));
        const auto sent = w.server.requestsTo("GET", kCompanionBookings);
        ASSERT_EQ(sent.size(), 1);
        QUrlQuery expected(QString::fromUtf8(c.query));
        // Both lists are decoded and sorted, so neither the escaping of "c 2/x" nor the order of
        // the parameters decides the result. The last case sorts to cursor, limit, scope,
        // status_group.
        QList<std::pair<QString, QString>> want = expected.queryItems(QUrl::FullyDecoded);
        QList<std::pair<QString, QString>> got = sent[0].query.queryItems(QUrl::FullyDecoded);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST(CompanionBookings, TheBuyersFirstPageThroughTheProvider)
{
    CompanionWorld w;
    allowCompanion(w);
    w.server.on("GET", kCompanionBookings,
                pageReply({{{"id", "b2"}, {"status", "AWAITING_PAYMENT"}},
                           {{"id", "b1"}, {"status", "COMPLETED"}}},
                          "next"));
    auto watching = w.container.listen(
        companionBookingsProvider(CompanionBookingQuery::buyerFirstPage()), [](const auto &) {});
    // listen and read each build their own buyerFirstPage() value. The two must count as the same
    // provider argument, or the single request checked below would become two.
    const CompanionBookingPage page = runTask(
        w.container.read(companionBookingsProvider(CompanionBookingQuery::buyerFirstPage()).future())
            .result());
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items.first().statusLabel(), QStringLiteral("待付款"));
    EXPECT_EQ(page.nextCursor, QStringLiteral("next"));
    const auto sent = w.server.requestsTo("GET", kCompanionBookings);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("scope")), QStringLiteral("buyer"));
    EXPECT_FALSE(sent[0].query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t-42"));
}

TEST(CompanionBookings, ABadPageOrALateAnswerIsAnError)
{
    {
        CompanionWorld w;
        allowCompanion(w);
        // "items" is a string where a list is due, so the page as a whole is refused.
        w.server.on("GET", kCompanionBookings, FakeReply::envelope({{"items", "none"}}));
        auto holding = w.container.listen(companionRepositoryProvider, [](const auto &) {});
        const auto error = failureOf<ApiException>(
            w.container.read(companionRepositoryProvider)
                ->bookings(QStringLiteral("buyer"), std::nullopt, std::nullopt));
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
    {
        CompanionWorld w;
        allowCompanion(w);
        w.server.on("GET", kCompanionBookings, FakeReply::held());
        auto holding = w.container.listen(companionRepositoryProvider, [](const auto &) {});
        auto read = w.container.read(companionRepositoryProvider)
                        ->bookings(QStringLiteral("buyer"), std::nullopt, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
        // The session ends only once the request is waiting at the server. The reply released next
        // is a valid page, so the error can come only from the ended session.
        w.session().clear();
        w.server.release(pageReply(json::array({{{"id", "b1"}}})));
        const auto error = failureOf<ApiException>(std::move(read));
        EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
    }
}

} // namespace
