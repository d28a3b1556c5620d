// Ending a friendship from this device (a block or a removal): the call with
// a fresh idempotency key, then the local clean-up that ends the private
// chat at once, records the removal and makes the lists read again; nothing
// of it once the session moved on or the call failed.

#include "app/api/friend/friend_providers.h"
#include "app/api/friend/friend_relationship_revision.h"
#include "app/core/errors/api_exception.h"
#include "app/services/friend/friend_relationship_actions.h"
#include "app/stores/friend/friend_contact_matches.h"
#include "chat_settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The 9 in both paths is the user id that end() passes; the routes answer for no other user.
const QString kBlockPath = QStringLiteral("/api/v1/users/9/block");
const QString kRemovePath = QStringLiteral("/api/v1/friends/9");

// Each test gets a world of its own, so the removals and the revision start out empty and at 0.
// The helpers read the traces a clean-up leaves: the peers whose chat ended, the friends removed
// here and the revision.
class FriendRelationshipActionsTest : public ::testing::Test
{
protected:
    ChatSettingsWorld world;

    QSet<QString> terminatedPeers() { return world.container().read(c2cTerminatedPeersProvider); }
    LocallyRemovedFriends removed()
    {
        return world.container().read(locallyRemovedFriendsProvider);
    }
    int revision() { return world.container().read(friendRelationshipRevisionProvider); }
    // Runs the call to its end and returns its result; an error from the call passes through to
    // the test, as the failure test needs.
    bool end(FriendRelationshipAction action, std::optional<QString> imUserId)
    {
        return runTask(endFriendRelationship(&world.container(), action, 9, std::move(imUserId)));
    }
};

// The id is given with blanks around it and has to arrive trimmed, since the set of ended chats is
// searched for "peer".
TEST_F(FriendRelationshipActionsTest, BlockingWithThePeersImIdEndsTheChatWithoutTheFriendList)
{
    world.server.on("PUT", kBlockPath, FakeReply::envelope(nlohmann::json::object()));
    C2cGuardSnapshot snapshot;
    // The removal is recorded together with this position: user 9 maps to 41 below.
    snapshot.afterId = 41;
    world.container().read(c2cGuardSnapshotProvider.notifier()).setState(snapshot);

    EXPECT_TRUE(end(FriendRelationshipAction::block, QStringLiteral(" peer ")));

    const RecordedRequest sent = world.server.requestsTo("PUT", kBlockPath).value(0);
    EXPECT_EQ(sent.jsonBody(), nlohmann::json::object());
    EXPECT_FALSE(sent.header("idempotency-key").value_or(QByteArray()).isEmpty());
    // Asks whether the provider was ever built. Reading it instead would build it and spoil the
    // check.
    EXPECT_FALSE(world.container().exists(friendsProvider));
    EXPECT_TRUE(terminatedPeers().contains(QStringLiteral("peer")));
    EXPECT_EQ(removed(), (LocallyRemovedFriends{{9, 41}}));
    EXPECT_EQ(revision(), 1);
}

// Both calls have the same arguments, so a key derived from the action and the user would be
// equal; the two must differ.
TEST_F(FriendRelationshipActionsTest, EachCallSendsAFreshIdempotencyKey)
{
    world.server.on("DELETE", kRemovePath, FakeReply::envelope(nullptr));
    end(FriendRelationshipAction::remove, std::nullopt);
    end(FriendRelationshipAction::remove, std::nullopt);
    const auto sent = world.server.requestsTo("DELETE", kRemovePath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
}

// A blank id counts as none, and this world has neither a friend list nor a guard record to find
// one in. The removal is kept by user id, so it needs no IM id.
TEST_F(FriendRelationshipActionsTest, ARemovalWithAnUnknownImIdStillRecordsItAndTouchesNoChat)
{
    world.server.on("DELETE", kRemovePath, FakeReply::envelope(nullptr));

    EXPECT_TRUE(end(FriendRelationshipAction::remove, QStringLiteral("  ")));

    EXPECT_TRUE(terminatedPeers().isEmpty());
    EXPECT_TRUE(removed().contains(9));
    EXPECT_EQ(revision(), 1);
}

TEST_F(FriendRelationshipActionsTest, AnEndedRelationshipEmptiesTheAddressBookMatches)
{
    // A match names the relationship it was found with, which is now gone.
    ContactFriendMatch match;
    match.candidate.id = 9;
    match.candidate.relationshipState = QStringLiteral("friend");
    world.container().read(friendContactMatchesProvider.notifier()).replace({match});
    world.server.on("DELETE", kRemovePath, FakeReply::envelope(nullptr));

    EXPECT_TRUE(end(FriendRelationshipAction::remove, std::nullopt));

    EXPECT_TRUE(world.container().read(friendContactMatchesProvider).isEmpty());
}

// The sources are added from the weakest to the strongest, each while the weaker ones are still
// there, so every check shows which one takes precedence.
TEST_F(FriendRelationshipActionsTest, ThePeerIsFoundInTheLoadedFriendListElseInTheGuardSnapshot)
{
    // From the guard snapshot's record of the user.
    C2cGuardRecord record;
    record.event.peerUserId = 9;
    record.event.peerImUserId = QStringLiteral("peer-from-guards");
    // A record of a reopened relationship serves as well: only its peer id is wanted here.
    record.event.eventType = QStringLiteral("relationship_reopened");
    C2cGuardSnapshot snapshot;
    snapshot.records.insert(9, record);
    world.container().read(c2cGuardSnapshotProvider.notifier()).setState(snapshot);
    EXPECT_EQ(resolvePeerImUserId(world.container(), 9, std::nullopt),
              QStringLiteral("peer-from-guards"));

    // The loaded list wins over the snapshot; a given id wins over both.
    world.server.on("GET", "/api/v1/friends",
                    FakeReply::envelope({{"items",
                                          {{{"friend_user_id", 9},
                                            {"nickname", "王小明"},
                                            {"im_user_id", " peer-from-list "}}}},
                                         {"has_more", false}}));
    // Listening starts the load and keeps the list alive. The lookup uses a list that is already
    // loaded, hence the wait for a value before it is asked again.
    ProviderSubscription hold = world.container().listen(
        friendsProvider, [](const AsyncValue<CursorPage<FriendSummary>> &) {});
    ASSERT_TRUE(waitUntil([&] { return world.container().read(friendsProvider).hasValue(); }));
    // The id in the list has blanks around it and comes back trimmed.
    EXPECT_EQ(resolvePeerImUserId(world.container(), 9, std::nullopt),
              QStringLiteral("peer-from-list"));
    EXPECT_EQ(resolvePeerImUserId(world.container(), 9, QStringLiteral("given")),
              QStringLiteral("given"));
    // User 10 is neither in the list nor in the snapshot, so there is no id to return.
    EXPECT_EQ(resolvePeerImUserId(world.container(), 10, std::nullopt), std::nullopt);
}

TEST_F(FriendRelationshipActionsTest, SigningOutDuringTheCallLeavesNoCleanUp)
{
    world.server.enqueue("PUT", kBlockPath, FakeReply::held());

    // The probe lets the call run while the test goes on, where end() would block until the answer
    // came.
    TaskProbe<bool> blocking(endFriendRelationship(
        &world.container(), FriendRelationshipAction::block, 9, QStringLiteral("peer")));
    // Signing out must follow the sending of the request; otherwise the call might not have
    // started at all.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    world.signOut();
    // The service reports success, so it is the ended session alone that holds back the clean-up.
    world.server.release(FakeReply::envelope(nlohmann::json::object()));
    ASSERT_TRUE(waitUntil([&] { return blocking.done(); }));

    // The call may also end as cancelled with the session: either way nothing follows.
    if (!blocking.failed()) {
        EXPECT_FALSE(blocking.value());
    }
    EXPECT_TRUE(terminatedPeers().isEmpty());
    EXPECT_TRUE(removed().isEmpty());
    EXPECT_EQ(revision(), 0);
}

TEST_F(FriendRelationshipActionsTest, AFailedCallReachesTheCallerAndChangesNothing)
{
    world.server.on("DELETE", kRemovePath,
                    FakeReply::envelope(nullptr, 40401, QStringLiteral("好友关系不存在"), 404));

    // Without the ADD_FAILURE, a call that returned normally would pass this test unnoticed.
    try {
        end(FriendRelationshipAction::remove, QStringLiteral("peer"));
        ADD_FAILURE() << "the removal should have failed";
    } catch (const ApiException &e) {
        // The service's own text reaches the caller, not a general one.
        EXPECT_EQ(e.message(), QStringLiteral("好友关系不存在"));
    }
    EXPECT_TRUE(terminatedPeers().isEmpty());
    EXPECT_TRUE(removed().isEmpty());
}

} // namespace
