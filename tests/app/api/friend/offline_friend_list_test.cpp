#include "app/api/friend/friend_providers.h"
#include "app/services/offline/primary_page_cache.h"
#include "app/session/session_store.h"
#include "friend_test_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The friend list as an offline start reads it: through the display cache of
// a process, over storage that outlives the process.
class OfflineFriendListTest : public FriendRestTest
{
protected:
    OfflineFriendListTest() { runTask(stored.open()); }

    // The display cache of a new process; the REST client goes through it.
    std::shared_ptr<PrimaryPageCache> nextRun()
    {
        auto display = PrimaryPageCache::create(DisplayCacheMode::Enabled,
                                                {stored, SecureStore(engine.messenger()), clock,
                                                 engine.logger(), QStringLiteral("prod:test")});
        display->configure(QStringLiteral("7"), 1);
        client = std::make_shared<NetworkClient>(buildHttp(), display);
        return display;
    }

    std::unique_ptr<ProviderContainer> container()
    {
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(signedInTokens(7)),
            friendRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<FriendRepository>(makeRepository(cache))),
        });
    }

    template <typename T> T load(ProviderContainer &c, const FutureProvider<T> &provider)
    {
        const ProviderSubscription held = c.listen(provider, [](const AsyncValue<T> &) {});
        return runTask(c.read(provider.future()).result());
    }

    Preferences stored{engine.messenger()};
};

TEST_F(OfflineFriendListTest, AnOfflineStartShowsTheFriendsTheLastRunSaw)
{
    auto first = nextRun();
    server.enqueue("GET", "/api/v1/friends", FakeReply::envelope(friendPage(1, 3)));
    auto online = container();
    EXPECT_EQ(load(*online, offlineFriendsProvider).items.size(), 3);
    first->dispose();

    auto second = nextRun();
    server.on("GET", "/api/v1/friends",
              [](const RecordedRequest &) { return FakeReply::raw(503); });
    auto offline = container();
    const CursorPage<FriendSummary> shown = load(*offline, offlineFriendsProvider);
    ASSERT_EQ(shown.items.size(), 3);
    EXPECT_EQ(shown.items.last().imUserId, QStringLiteral("u3"));
    // The live list does not pretend: it reports the failure.
    EXPECT_THROW(load(*offline, friendsProvider), ApiException);
}

} // namespace
