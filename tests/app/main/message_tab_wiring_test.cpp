/*
 * Checks the message tab's badge and the sign-out clean-up on the joined wiring, with a loopback
 * server answering the summary request. The tests hold a subscription to the badge and poll it
 * with waitUntil, because its counters load asynchronously. The sign-out test plays the steps by
 * hand: it fills two stores, waits for the cache clearings, invalidates the account state and then
 * looks at what is left.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/friend/friend_list_cache_store.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/shell/message_tab_sources.h"
#include "joined_app_test.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Hands a test the Ref a sign-out step gets.
inline const Provider<Ref> stepRefProvider([](Ref &ref) { return ref; });

const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

Json counters(int system, int announcements, int requests, int groups)
{
    return {{"system_message_unread_count", system},
            {"announcement_unread_count", announcements},
            {"incoming_friend_request_count", requests},
            {"group_notification_count", groups}};
}

class MessageTabWiringTest : public JoinedAppTest
{
protected:
    int badge() { return container->read(messageTabBadgeCountProvider); }
};

TEST_F(MessageTabWiringTest, TheBadgeCountsTheMessageCentreAndATapRefreshesIt)
{
    // The badge is the sum of the four counters: 3 + 0 + 1 + 2 gives the 6 awaited below.
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(3, 0, 1, 2)));
    const ProviderSubscription held = container->listen(messageTabBadgeCountProvider, [](int) {});
    EXPECT_EQ(badge(), 0) << "nothing while loading";
    ASSERT_TRUE(waitUntil([this] { return badge() == 6; }));
    EXPECT_EQ(messageBadgeLabel(badge()), QStringLiteral("6"));

    // This reply is queued before the refresh asks for it; 120 + 20 + 5 + 5 is 150, which the
    // label caps to 99+.
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(120, 20, 5, 5)));
    container->read(messageCenterRefreshProvider)();
    ASSERT_TRUE(waitUntil([this] { return badge() == 150; }));
    EXPECT_EQ(messageBadgeLabel(badge()), QStringLiteral("99+"));
    EXPECT_EQ(server.count("GET", kSummary), 2);
}

TEST_F(MessageTabWiringTest, ASignOutClearsTheFriendListCacheAndTheOverrideStores)
{
    const auto cache = container->read(friendListCacheStoreProvider);
    runTask(cache->write(FriendListCacheRequest{42, QString(), QString(), 50},
                         FriendListCacheEntry{{{"items", Json::array()}}, std::nullopt}));
    // A second account's entry shows that the clearing goes by account: the entry of 42 must go
    // and this one must stay.
    runTask(cache->write(FriendListCacheRequest{43, QString(), QString(), 50},
                         FriendListCacheEntry{{{"items", Json::array()}}, std::nullopt}));
    container->read(chatGroupTitleOverridesProvider.notifier())
        .cache(ChatGroupDetail::fromJson({{"id", 1}, {"name", "读书会"}}));
    server.on("GET", kSummary, FakeReply::envelope(counters(1, 0, 0, 0)));
    const ProviderSubscription held = container->listen(messageTabBadgeCountProvider, [](int) {});
    ASSERT_TRUE(waitUntil([this] { return badge() == 1; }));

    const Ref ref = container->read(stepRefProvider);
    const auto registry = container->read(accountStateRegistryProvider);
    // Each task is run to its end before the next step, so the cache check below does not race
    // with a pending removal.
    for (QCoro::Task<> &clearing : registry->startCacheClearings(ref, 42))
        runTask(std::move(clearing));
    registry->invalidateAccountState(ref);

    EXPECT_TRUE(preferences.keys(SharedPreferencesFriendListCacheStore::entryPrefix(42)).isEmpty());
    EXPECT_FALSE(
        preferences.keys(SharedPreferencesFriendListCacheStore::entryPrefix(43)).isEmpty());
    EXPECT_TRUE(container->read(chatGroupTitleOverridesProvider).isEmpty());
    // The badge is not read again here; the subscription still held is what wants the counters, so
    // the second request needs no new reader.
    ASSERT_TRUE(waitUntil([this] { return server.count("GET", kSummary) == 2; }))
        << "the counters load again for whoever signs in next";
}

} // namespace
