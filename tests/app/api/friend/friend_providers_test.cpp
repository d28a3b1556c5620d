/*
 * Loads the friend providers through a container and counts what reaches the fake server.
 * friendsProvider follows the cursors page by page and joins the items into one list, and the
 * request count does the same for incoming friend requests. Both answer empty or zero without a
 * request while nobody is signed in.
 */
#include "app/api/friend/friend_providers.h"
#include "app/session/session_store.h"
#include "friend_test_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class FriendProvidersTest : public FriendRestTest
{
protected:
    // Read when container() builds its overrides, so a case has to change it before that call.
    std::optional<AuthTokenSnapshot> signedIn = signedInTokens(7);

    std::unique_ptr<ProviderContainer> container()
    {
        auto repository = makeRepository(cache);
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(signedIn),
            friendRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<FriendRepository>(repository)),
        });
    }
    // The subscription is held until the result is in, so the provider has a listener for the
    // whole load. The empty callback is enough for that.
    template <typename T> T load(ProviderContainer &c, const FutureProvider<T> &provider)
    {
        const ProviderSubscription held = c.listen(provider, [](const AsyncValue<T> &) {});
        return runTask(c.read(provider.future()).result());
    }
};

TEST_F(FriendProvidersTest, TheWholeListStopsAfterOneHundredPages)
{
    // Without a cursor toInt() gives 0, so page p holds the ids from p*50 to p*50+49 and points to
    // p+1. Each page claims there is more, which leaves the page cap as the sole end.
    server.on("GET", "/api/v1/friends", [](const RecordedRequest &request) {
        const int page = request.query.queryItemValue("cursor").toInt();
        return FakeReply::envelope(friendPage(page * 50, 50, true, std::to_string(page + 1)));
    });
    auto c = container();
    const CursorPage<FriendSummary> all = load(*c, friendsProvider);
    EXPECT_EQ(server.count("GET", "/api/v1/friends"), 100);
    EXPECT_EQ(all.items.size(), 5000);
    // 100 pages of 50 end at id 99*50+49 = 4999. The cursor of the next page is kept, so a caller
    // can tell that the list was cut off.
    EXPECT_EQ(all.items.last().friendUserId, 4999);
    EXPECT_TRUE(all.hasMore);
    EXPECT_EQ(all.nextCursor, QStringLiteral("100"));
}

TEST_F(FriendProvidersTest, TheListEndsWhereThePagesSaySo)
{
    struct Case
    {
        const char *what;
        Json second;
        int requests;
        bool hasMore;
    };
    // Either has_more false or a blank cursor stops the walk after the second page. In the first
    // case the cursor "x" is not followed, yet it still makes the joined list report more.
    for (const Case &c : {Case{"no more", friendPage(50, 1, false, "x"), 2, true},
                          Case{"more but no cursor", friendPage(50, 1, true, " "), 2, false},
                          Case{"last page", friendPage(50, 1, false), 2, false}}) {
        SCOPED_TRACE(c.what);
        // The server's count runs on across the cases, so each one measures the difference.
        const int before = server.count("GET", "/api/v1/friends");
        server.enqueue("GET", "/api/v1/friends",
                       FakeReply::envelope(friendPage(0, 50, true, "p2")));
        server.enqueue("GET", "/api/v1/friends", FakeReply::envelope(c.second));
        auto container = this->container();
        const CursorPage<FriendSummary> all = load(*container, friendsProvider);
        EXPECT_EQ(server.count("GET", "/api/v1/friends") - before, c.requests);
        EXPECT_EQ(all.items.size(), 51);
        // More exactly when the last page left a cursor.
        EXPECT_EQ(all.hasMore, c.hasMore);
    }
}

TEST_F(FriendProvidersTest, SignedOutOrSigningOutNothingIsAsked)
{
    // The fixture's session still holds a token for the repository, so it is the provider that has
    // to hold back.
    signedIn.reset();
    auto c = container();
    EXPECT_TRUE(load(*c, friendsProvider).items.isEmpty());
    EXPECT_EQ(load(*c, incomingFriendRequestCountProvider), 0);

    signedIn = signedInTokens(7);
    auto terminating = container();
    // The barrier is raised before the first load, while the container still holds tokens.
    terminating->read(sessionTerminationBarrierProvider.notifier()).setState(true);
    EXPECT_TRUE(load(*terminating, friendsProvider).items.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FriendProvidersTest, IncomingRequestsCountOnlyPendingOnes)
{
    server.enqueue("GET", "/api/v1/friend_requests",
                   FakeReply::envelope({{"items",
                                         {{{"id", 1}, {"status", "pending"}},
                                          {{"id", 2}, {"status", "accepted"}},
                                          {{"id", 3}}}},
                                        {"has_more", true},
                                        {"next_cursor", "2"}}));
    server.enqueue("GET", "/api/v1/friend_requests",
                   FakeReply::envelope({{"items", {{{"id", 4}, {"status", "pending"}}}}}));
    auto c = container();
    // Ids 1 and 4 are pending, 2 is accepted, and 3 has no status and counts as pending: three in
    // all, over two pages.
    EXPECT_EQ(load(*c, incomingFriendRequestCountProvider), 3);
    const auto sent = server.requestsTo("GET", "/api/v1/friend_requests");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].query.queryItemValue("direction"), QStringLiteral("incoming"));
    EXPECT_EQ(sent[1].query.queryItemValue("cursor"), QStringLiteral("2"));
}

} // namespace
