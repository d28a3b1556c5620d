/*
 * Checks the seeded social world from three sides: the world's own stores, the groups in the
 * simulated IM service and the counters served over HTTP. expectMirrored compares the first two
 * and runs after a plain start, after a restart and after the social tables were dropped and made
 * again. Several expectations are fixed numbers from the seed, such as four groups and a first
 * badge of 3, 3, 1 and 3, so a change to the seed has to be carried over here.
 */
#include "content/content_seed.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "chat_group/group_mirror.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinSocialWorld : public StandinSocial
{
protected:
    // Every active group with an IM group must be there in the IM service
    // with the same name, notice and members in the same roles.
    void expectMirrored()
    {
        // Counts the groups compared, so that an empty or wholly skipped list cannot pass
        // unnoticed.
        int mirrored = 0;
        for (const standin::ChatGroupRecord &group : world().social.groups.all()) {
            // Closed groups, and groups whose IM side is not confirmed, have no counterpart to
            // compare with.
            if (!group.isActive() || !group.providerConfirmed)
                continue;
            SCOPED_TRACE(group.name.toStdString());
            const auto im = server->imService().groupSnapshot(group.providerGroupId);
            // A fatal failure leaves this helper but not the test that called it, so the caller
            // goes on with its next step.
            ASSERT_TRUE(im.has_value());
            EXPECT_EQ(im->name, group.name);
            EXPECT_EQ(im->notification, group.pinnedNotice);
            const auto members = world().social.groups.activeMembers(group.id);
            // Equal counts together with the role check for each member rule out extra members on
            // the IM side.
            ASSERT_EQ(im->members.size(), members.size());
            for (const standin::ChatGroupMember &member : members) {
                const QString imUserId = world().users.byId(member.userId)->imUserId;
                // Roles are named differently on the two sides. The expected value goes through
                // the mirror's own translation, so this checks the groups and not the translation.
                EXPECT_EQ(server->imService().groupMemberRole(group.providerGroupId, imUserId),
                          standin::GroupMirror::imRole(member.role))
                    << imUserId.toStdString();
            }
            ++mirrored;
        }
        EXPECT_EQ(mirrored, 4);
    }
};

TEST_F(StandinSocialWorld, TheDemoAccountsHaveProfilesForFriendLists)
{
    struct Case
    {
        QString phone;
        const char *nickname;
        const char *sortKey;
        // Empty means that the account has no creator page id, and the comparison below demands
        // exactly that.
        std::optional<qint64> creatorId;
    };
    const Case cases[] = {{kStarPhone, "星河旅人", "xingheluren", standin::kDemoCreatorStar},
                          {kMaplePhone, "林间晚风", "linjianwanfeng", {}},
                          {kMomoPhone, "Momo", "momo", {}},
                          {kLetterPhone, "山野来信", "shanyelaixin", 3002},
                          {kShopPhone, "周末探店", "zhoumotandian", 3001},
                          {kQingPhone, "阿青", "aqing", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        const auto user = world().users.byPhone(c.phone);
        ASSERT_TRUE(user.has_value());
        EXPECT_TRUE(user->onboarded);
        EXPECT_EQ(user->nickname, QString::fromUtf8(c.nickname));
        const auto profile = world().social.profiles.find(user->id);
        ASSERT_TRUE(profile.has_value());
        // The sort key is the nickname in lower-case Latin letters, Chinese characters by their
        // pinyin: "阿青" gives "aqing" and "Momo" gives "momo".
        EXPECT_EQ(profile->nicknameSortKey, QString::fromUtf8(c.sortKey));
        // The public code is derived from the user id, so id 7 would read SV7.
        EXPECT_EQ(profile->publicUserCode, QStringLiteral("SV%1").arg(user->id));
        EXPECT_EQ(profile->creatorId, c.creatorId);
    }
}

TEST_F(StandinSocialWorld, FriendsShareAGroupWithAnOwnerAnAdministratorAndAMember)
{
    const qint64 hike = groupId(standin::kDemoHikeGroupId);
    const struct
    {
        QString phone;
        const char *role;
    } roles[] = {{kStarPhone, "owner"}, {kMaplePhone, "admin"}, {kMomoPhone, "member"}};
    for (const auto &entry : roles) {
        const auto member = world().social.groups.member(hike, idOf(entry.phone));
        ASSERT_TRUE(member && member->isActive()) << entry.phone.toStdString();
        EXPECT_EQ(member->role, QString::fromLatin1(entry.role));
        // Three accounts give six ordered pairs, so each friendship is asked for from both sides.
        for (const auto &other : roles) {
            if (other.phone != entry.phone) {
                EXPECT_TRUE(world().friendships.areFriends(idOf(entry.phone), idOf(other.phone)));
            }
        }
    }
}

TEST_F(StandinSocialWorld, EveryGroupIsMirroredIntoTheImServiceAlsoAfterARestart)
{
    expectMirrored();
    // The IM service keeps nothing across restarts; the world puts its groups back.
    restart();
    expectMirrored();
}

TEST_F(StandinSocialWorld, TheMessageCentreCountsWhatTheWorldHolds)
{
    // One instant serves all the comparisons, since announcements and friend requests are counted
    // by time. The server must see the same time, so the clock may not move inside the loop.
    const qint64 now = clock->epochMillis();
    for (const QString &phone : {kStarPhone, kMaplePhone, kShopPhone, kNewcomerPhone}) {
        SCOPED_TRACE(phone.toStdString());
        const qint64 id = idOf(phone);
        const standin::SocialWorld &social = world().social;
        const HttpResult summary = get(phone, "/api/v1/message-center/summary");
        ASSERT_EQ(summary.status, 200);
        EXPECT_EQ(summary.data()["system_message_unread_count"], social.notices.unreadCount(id));
        EXPECT_EQ(summary.data()["announcement_unread_count"],
                  social.announcements.unreadCount(id, now));
        EXPECT_EQ(summary.data()["incoming_friend_request_count"],
                  social.friendRequests.pendingIncomingCount(id, now));
        // This counter is a sum of two roles: invitations the account has received and
        // applications to groups it manages.
        EXPECT_EQ(summary.data()["group_notification_count"],
                  social.invitations.pendingForInvitee(id) +
                      social.joinApplications.pendingForManager(id));
    }
    // What the first account's badge is made of.
    const json star = get(kStarPhone, "/api/v1/message-center/summary").data();
    // The whole object is compared, so an additional counter in the summary fails here as well.
    EXPECT_EQ(star, json({{"system_message_unread_count", 3},
                          {"announcement_unread_count", 3},
                          {"incoming_friend_request_count", 1},
                          {"group_notification_count", 3}}));
    EXPECT_EQ(get({}, "/api/v1/message-center/summary").status, 401);
}

TEST_F(StandinSocialWorld, ARequestExpiresOutOfTheCountersWithTime)
{
    EXPECT_EQ(
        get(kStarPhone, "/api/v1/message-center/summary").data()["incoming_friend_request_count"],
        1);
    // Eight days in microseconds are 691,200,000,000, which overflows a 32-bit int. The LL on the
    // first factor makes the whole product 64 bits wide.
    clock->setWallMicros(clock->epochMicros() + 8LL * 24 * 3600 * 1000 * 1000);
    // The sign-in comes after the jump, so the result does not hang on a token issued eight days
    // earlier.
    const HttpResult later =
        http->get("/api/v1/message-center/summary", signIn(kStarPhone).accessToken);
    EXPECT_EQ(later.data()["incoming_friend_request_count"], 0);
}

TEST_F(StandinSocialWorld, AWorldMadeBeforeGroupsGetsTheSocialWorldOnRestart)
{
    // Members, invitations and the like are dropped before chat_groups, and the read marks before
    // announcements. This order still works where foreign keys are enforced.
    for (const char *table :
         {"chat_group_invitations", "chat_group_join_applications", "chat_group_invite_codes",
          "chat_group_members", "chat_groups", "friend_requests", "social_profiles",
          "system_notices", "announcement_reads", "announcements"})
        world().db().exec(QByteArray("DROP TABLE ").append(table).constData());
    restart();
    // Four groups and a group counter of 3 match a fresh world, so the restart has brought back
    // both the tables and their contents.
    EXPECT_EQ(world().social.groups.all().size(), 4);
    EXPECT_EQ(get(kStarPhone, "/api/v1/message-center/summary").data()["group_notification_count"],
              3);
    expectMirrored();
    // And a restart of a complete world seeds nothing twice.
    restart();
    // Seeding again on this second restart would leave more than four groups.
    EXPECT_EQ(world().social.groups.all().size(), 4);
}

} // namespace
