/*
 * Checks which friends stay in the list once guard records, terminated peers and local removals
 * are taken into account. The first test calls isFriendVisible() directly with one combination at
 * a time. The second reads visibleFriendsProvider on top of a fixed friendsProvider state and
 * checks that filtering keeps the loading and error flags as well as the paging fields.
 */
#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "app/stores/friend/visible_friends.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "framework/async/virtual_clock.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The id matters beyond identity: it is compared with the mark of a local removal to tell which
// came later.
C2cGuardRecord record(qint64 id, qint64 peer, const char *type)
{
    C2cGuardRecord r;
    r.event.id = id;
    r.event.peerUserId = peer;
    r.event.relationEpoch = 1;
    r.event.eventType = QString::fromLatin1(type);
    return r;
}

// The IM id is padded on purpose. The terminated peers hold "u7", so friend 7 is matched only if "
// u7 " is trimmed first.
FriendSummary friendOf(qint64 id)
{
    return FriendSummary::fromJson(
        {{"friend_user_id", id}, {"im_user_id", " u" + std::to_string(id) + " "}});
}

TEST(VisibleFriends, HidesEndedAndLocallyRemovedFriends)
{
    struct Case
    {
        const char *what;
        std::optional<C2cGuardRecord> guard;
        QSet<QString> terminatedPeers;
        std::optional<qint64> removedAt;
        bool visible;
    };
    // A removal marked 4 gives way only to a reopened record with a higher id: 5 shows the friend
    // again, while 4 is not enough. Record 9 is higher too, but it is a termination and hides the
    // friend by itself. A reopened record also does not help while the IM id is among the
    // terminated peers.
    for (const Case &c : {
             Case{"a friend", std::nullopt, {}, std::nullopt, true},
             Case{"terminated record", record(5, 7, "terminated"), {}, std::nullopt, false},
             Case{"reopened record", record(5, 7, "relationship_reopened"), {}, std::nullopt, true},
             Case{"terminated peer by IM id",
                  std::nullopt,
                  {QStringLiteral("u7")},
                  std::nullopt,
                  false},
             Case{"reopened but its IM id ended",
                  record(5, 7, "relationship_reopened"),
                  {QStringLiteral("u7")},
                  std::nullopt,
                  false},
             Case{"removed here, no guard since", std::nullopt, {}, 4, false},
             Case{"removed here, reopened after",
                  record(5, 7, "relationship_reopened"),
                  {},
                  4,
                  true},
             Case{"removed here, reopened before",
                  record(4, 7, "relationship_reopened"),
                  {},
                  4,
                  false},
             Case{"removed here, then terminated", record(9, 7, "terminated"), {}, 4, false},
         }) {
        SCOPED_TRACE(c.what);
        C2cGuardSnapshot guards;
        if (c.guard)
            guards.records.insert(7, *c.guard);
        LocallyRemovedFriends removed;
        // Without a mark the map stays empty, so "not removed" is a missing key and not a mark of
        // 0.
        if (c.removedAt)
            removed.insert(7, *c.removedAt);
        EXPECT_EQ(isFriendVisible(friendOf(7), guards, c.terminatedPeers, removed), c.visible);
    }
}

TEST(VisibleFriends, TheFilterAppliesToReloadsAndFailuresToo)
{
    CursorPage<FriendSummary> page;
    // Friend 1 will be hidden by a terminated record and friend 9 by a local removal, which leaves
    // 7 as the only one to show.
    page.items = {friendOf(1), friendOf(7), friendOf(9)};
    page.nextCursor = QStringLiteral("n");
    page.hasMore = true;
    using Value = AsyncValue<CursorPage<FriendSummary>>;
    const Value data = Value::data(page);
    // This state has an error and the earlier page at once, so the filter has to work on the page
    // without losing the error.
    const Value failure = Value::error(std::make_exception_ptr(std::runtime_error("offline")))
                              .withPreviousValue(data);
    struct Case
    {
        const char *what;
        Value state;
        bool loading;
        bool failed;
    };
    for (const Case &c :
         {Case{"data", data, false, false}, Case{"reloading", data.reloading(), true, false},
          Case{"failed with data", failure, false, true},
          Case{"loading", Value::loading(), true, false}}) {
        SCOPED_TRACE(c.what);
        auto clock = std::make_shared<VirtualClock>();
        // Only the source list is replaced, so the filter that runs is the real provider. A new
        // container for each case keeps one state from leaking into the next.
        ProviderContainer container({
            friendsProvider.overrideWithValue(c.state),
            networkClientProvider.overrideWithValue(std::make_shared<NetworkClient>(
                HttpClient::create(HttpClientOptions{}, clock), nullptr)),
        });
        // No guard record mentions friend 9, so nothing can lift this removal.
        container.read(locallyRemovedFriendsProvider.notifier()).setState({{9, 100}});
        C2cGuardSnapshot guards;
        guards.records.insert(1, record(3, 1, "terminated"));
        container.read(c2cGuardSnapshotProvider.notifier()).setState(guards);
        const Value shown = container.read(visibleFriendsProvider);
        EXPECT_EQ(shown.isLoading(), c.loading);
        EXPECT_EQ(shown.hasError(), c.failed);
        // Two of the three items are gone, but cursor and hasMore must come through unchanged, or
        // loading the next page would break off or start from the wrong place.
        if (c.state.hasValue()) {
            ASSERT_TRUE(shown.hasValue());
            ASSERT_EQ(shown.value().items.size(), 1);
            EXPECT_EQ(shown.value().items.first().friendUserId, 7);
            EXPECT_EQ(shown.value().nextCursor, QStringLiteral("n"));
            EXPECT_TRUE(shown.value().hasMore);
        } else {
            // Loading without an earlier page must stay without a value; an empty page would look
            // like having no friends.
            EXPECT_FALSE(shown.hasValue());
        }
    }
}

} // namespace
