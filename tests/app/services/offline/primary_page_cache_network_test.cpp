/*
 * Runs the cache behind a real NetworkClient and HTTP client against a fake server, to check that
 * a request with an offline section passes through the cache. The first read fills the storage, a
 * second run answers from it while the server holds its reply, and the released reply then updates
 * the page through the changes stream. With the cache disabled the same requests go straight to
 * the server. Replies need several event loop turns, so the tests wait on conditions.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "display_cache_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class CachedNetworkReadTest : public DisplayCacheTest
{
protected:
    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = sharedClock();
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("device"), session.store(),
                                                 options);
    }

    // The items of a page, as a repository's decoder would read them.
    static Json items(const Json &data) { return data.at("items"); }

    // The offline section is what ties the read to a cached section, and it is the name later
    // announced on the changes stream.
    static RequestArgs groupsPage()
    {
        RequestArgs args;
        args.offlineSection = QStringLiteral("groups");
        args.queryParameters = Json{{"b", "1"}, {"a", "2"}};
        return args;
    }

    // Members are initialised in the order they are declared, and build() uses both the server's
    // address and the session's store, so http has to stay last.
    FakeRestServer server{sharedClock()};
    FakeSession session{tokensOf("t", "r")};
    std::shared_ptr<HttpClient> http = build();
};

TEST_F(CachedNetworkReadTest, AnOfflineSectionReadIsServedFromTheCacheAndRefreshed)
{
    const QString path = QStringLiteral("/api/v1/groups/mine");
    server.on("GET", path, FakeReply::envelope(Json{{"items", {1}}}));
    auto first = run();
    NetworkClient firstClient(http, first);
    TaskProbe<Json> fetched(firstClient.get(QStringLiteral("/groups/mine"), items, groupsPage()));
    ASSERT_TRUE(waitUntil([&] { return fetched.done(); }));
    EXPECT_EQ(fetched.value(), Json({1}));
    settle();
    // Keyed by the path and the query sorted by name.
    EXPECT_EQ(storedKeys(), QStringList{DisplayCacheNames::entryKey(
                                accountScope(), R"(["/groups/mine",{"a":"2","b":"1"}])")});
    first->dispose();

    // The next run answers from the stored copy while the service is slow.
    server.on("GET", path, FakeReply::held());
    // This run has nothing in memory, so an answer while the server holds its reply can only come
    // from storage.
    auto second = run();
    NetworkClient client(http, second);
    QStringList changed;
    auto sub = second->changes().listen([&](const QString &s) { changed.append(s); });
    TaskProbe<Json> shown(client.get(QStringLiteral("/groups/mine"), items, groupsPage()));
    ASSERT_TRUE(waitUntil([&] { return shown.done(); }));
    EXPECT_EQ(shown.value(), Json({1}));
    // The read has already returned, yet one request is waiting at the server: that is the
    // background refresh.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

    server.release(FakeReply::envelope(Json{{"items", {1, 2}}}));
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(changed, QStringList{QStringLiteral("groups")});

    TaskProbe<Json> again(client.get(QStringLiteral("/groups/mine"), items, groupsPage()));
    ASSERT_TRUE(waitUntil([&] { return again.done(); }));
    EXPECT_EQ(again.value(), Json({1, 2}));
    // One request came from the first run and one from the refresh; the third read adds none
    // because the refreshed answer is still recent.
    EXPECT_EQ(server.count("GET", path), 2) << "a fresh answer is not fetched again";
}

TEST_F(CachedNetworkReadTest, ADisabledCacheLeavesReadsToTheNetwork)
{
    const QString path = QStringLiteral("/api/v1/groups/mine");
    server.on("GET", path, FakeReply::envelope(Json{{"items", {1}}}));
    auto cache = run(QStringLiteral("42"), 1, DisplayCacheMode::Disabled);
    NetworkClient client(http, cache);
    EXPECT_FALSE(client.mobileDisplayCacheEnabled());

    // Both reads happen at once on the virtual clock, so an enabled cache would have answered the
    // second from memory.
    for (int i = 0; i < 2; ++i) {
        TaskProbe<Json> read(client.get(QStringLiteral("/groups/mine"), items, groupsPage()));
        ASSERT_TRUE(waitUntil([&] { return read.done(); }));
        EXPECT_EQ(read.value(), Json({1}));
    }
    EXPECT_EQ(server.count("GET", path), 2);
    EXPECT_TRUE(engine.preferences().keys().isEmpty());
}

} // namespace
