/*
 * Checks how stored remarks turn into display names that can be looked up by user id, IM id or
 * creator id. start() fills the remark store, the removed friends and the guard snapshot, and the
 * resolver read from userDisplayNamesProvider combines them with the visible friends and the
 * session. Tests must call start() first, since it creates the container.
 */
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/friend/user_display_names_provider.h"
#include "app/stores/friend/visible_friends.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "friend_remarks_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class DisplayNamesTest : public FriendRemarksTest
{
protected:
    std::unique_ptr<ProviderContainer> container;

    void start(CursorPage<FriendSummary> friends)
    {
        container = std::make_unique<ProviderContainer>(overrides({
            visibleFriendsProvider.overrideWithValue(
                AsyncValue<CursorPage<FriendSummary>>::data(std::move(friends))),
        }));
        auto &remarks = container->read(friendConversationRemarksProvider.notifier());
        // Each remark stands for one case: 7 is an ordinary user, 42 is the signed-in account, 9
        // is removed below and 10 gets a terminated record.
        remarks.offer(QStringLiteral("u7"), QStringLiteral("老七"), 7, 1);
        remarks.offer(QStringLiteral("u42"), QStringLiteral("我自己"), 42, 1);
        remarks.offer(QStringLiteral("u9"), QStringLiteral("九"), 9, 1);
        remarks.offer(QStringLiteral("u10"), QStringLiteral("十"), 10, 1);
        // This offer carries user id 0, so the remark is known by IM id only. The friend list
        // pairs u11 with user 11 and creator 300, which is how it reaches the other two maps.
        remarks.offer(QStringLiteral("u11"), QStringLiteral("十一"), 0, 1);
        container->read(locallyRemovedFriendsProvider.notifier()).setState({{9, 1}});
        C2cGuardSnapshot guards;
        C2cGuardRecord ended;
        ended.event.id = 2;
        ended.event.peerUserId = 10;
        ended.event.peerImUserId = QStringLiteral("u10");
        ended.event.eventType = QStringLiteral("terminated");
        guards.records.insert(10, ended);
        // Set after the offers, so u10 is taken in first and then dropped from the remark store.
        container->read(c2cGuardSnapshotProvider.notifier()).setState(guards);
    }
};

TEST_F(DisplayNamesTest, RemarksReachUsersByIdImIdAndCreatorId)
{
    CursorPage<FriendSummary> friends;
    friends.items = {FriendSummary::fromJson(
        {{"friend_user_id", 11}, {"im_user_id", "u11"}, {"creator_id", 300}})};
    start(friends);
    const ProviderSubscription held =
        container->listen(userDisplayNamesProvider, [](const auto &...) {});
    const auto names = container->read(userDisplayNamesProvider);
    EXPECT_EQ(names->byUserId(),
              (QHash<QString, QString>{{QStringLiteral("7"), QStringLiteral("老七")},
                                       {QStringLiteral("11"), QStringLiteral("十一")}}))
        << "not the user's own, a removed or an ended friend";
    EXPECT_EQ(names->byCreatorId(), (QHash<qint64, QString>{{300, QStringLiteral("十一")}}));
    // Five remarks went in and u10 fell out, leaving u7, u42, u9 and u11. The own account and the
    // removed friend are left out of the user id map but not of this one.
    EXPECT_EQ(names->byImUserId().size(), 4) << "the remark store as it is (u10 ended)";
    EXPECT_EQ(names->resolve(QStringLiteral("昵称"), {.creatorId = 300}), QStringLiteral("十一"));

    // Every change is a new resolver; signing out empties it.
    container->read(friendConversationRemarksProvider.notifier())
        .offer(QStringLiteral("u7"), QStringLiteral("七哥"), 7, 2);
    const auto changed = container->read(userDisplayNamesProvider);
    EXPECT_NE(changed, names);
    EXPECT_EQ(changed->resolve(QStringLiteral("昵称"), {.userId = QStringLiteral("7")}),
              QStringLiteral("七哥"));
    container->read(sessionStoreProvider.notifier()).clear();
    EXPECT_TRUE(container->read(userDisplayNamesProvider)->byImUserId().isEmpty());
}

} // namespace
