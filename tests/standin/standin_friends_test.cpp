/*
 * Checks friend lists, per-friend conversation preferences and group lists over HTTP, while
 * changing the world directly where a test needs another starting point. Each test signs in for a
 * token, reads an endpoint, and compares the JSON with ids looked up in the same world. The last
 * test also replaces the server in mid-test to see what a restart restores.
 */
#include "standin_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinFriends : public StandinFixture
{
protected:
    // The phone must belong to an account of the world, since the lookup result is used without a
    // check.
    qint64 idOf(const QString &phone) { return world().users.byPhone(phone)->id; }
};

TEST_F(StandinFriends, TheDemoAccountsAreFriendsPagedByFriendId)
{
    const SignedIn first = signIn(kCompletePhone);
    const HttpResult page = http->get("/api/v1/friends?limit=50", first.accessToken);
    ASSERT_EQ(page.status, 200);
    ASSERT_EQ(page.data()["items"].size(), 1u);
    // Refers into page, which has to stay alive while other is used.
    const json &other = page.data()["items"][0];
    const auto newcomer = world().users.byPhone(kNewcomerPhone);
    EXPECT_EQ(other["friend_user_id"], newcomer->id);
    EXPECT_EQ(other["im_user_id"], newcomer->imUserId.toStdString());
    EXPECT_EQ(page.data()["has_more"], false);
    EXPECT_TRUE(page.data()["next_cursor"].is_null());

    // Read from the other account too, because a friendship must show up in both lists.
    const SignedIn second = signIn(kNewcomerPhone);
    const HttpResult back = http->get("/api/v1/friends", second.accessToken);
    ASSERT_EQ(back.data()["items"].size(), 1u);
    EXPECT_EQ(back.data()["items"][0]["friend_user_id"], idOf(kCompletePhone));
    EXPECT_EQ(back.data()["items"][0]["nickname"], "星河旅人");

    // A longer list pages by the last friend's id.
    const qint64 restricted = idOf(kRestrictedPhone);
    // Written straight into the world, so that no friend request has to be sent and accepted
    // first.
    world().friendships.befriend(idOf(kCompletePhone), restricted, 0);
    // With two friends and limit=1 the first page holds one and reports more; its cursor then
    // leads to the restricted account, and has_more turns false.
    const HttpResult one = http->get("/api/v1/friends?limit=1", first.accessToken);
    ASSERT_EQ(one.data()["items"].size(), 1u);
    EXPECT_EQ(one.data()["has_more"], true);
    const std::string cursor = one.data()["next_cursor"];
    const HttpResult rest = http->get(QStringLiteral("/api/v1/friends?limit=1&cursor=") +
                                          QString::fromStdString(cursor),
                                      first.accessToken);
    ASSERT_EQ(rest.data()["items"].size(), 1u);
    EXPECT_EQ(rest.data()["items"][0]["friend_user_id"], restricted);
    EXPECT_EQ(rest.data()["has_more"], false);

    // The limit of 50 was accepted above, so 51 is the first value over the range and 0 the first
    // below it. A cursor must be a positive id, which rules out both 0 and abc.
    for (const char *query : {"?cursor=0", "?cursor=abc", "?limit=51", "?limit=0"})
        EXPECT_EQ(http->get(QStringLiteral("/api/v1/friends") + query, first.accessToken).code(),
                  40001)
            << query;
    EXPECT_EQ(http->get("/api/v1/friends").status, 401);
}

TEST_F(StandinFriends, AFriendsConversationIsNotMutedUntilTheAccountMutesIt)
{
    const SignedIn first = signIn(kCompletePhone);
    const qint64 newcomer = idOf(kNewcomerPhone);
    const QString path =
        QStringLiteral("/api/v1/me/friends/%1/conversation_preferences").arg(newcomer);
    const HttpResult fresh = http->get(path, first.accessToken);
    ASSERT_EQ(fresh.status, 200);
    // Nothing has been saved for this pair yet, and the answer is still a full set of defaults at
    // version 0, not a 404.
    EXPECT_EQ(fresh.data()["mute_notifications"], false);
    EXPECT_EQ(fresh.data()["pinned"], false);
    EXPECT_EQ(fresh.data()["version"], 0);

    // Stores a muted entry at version 2 without going through the API; the read below must return
    // that same version.
    world().conversationPreferences.save(first.userId.toLongLong(),
                                         {"c2c", newcomer, {}, true, false, {}, 2});
    const HttpResult muted = http->get(path, first.accessToken);
    EXPECT_EQ(muted.data()["mute_notifications"], true);
    EXPECT_EQ(muted.data()["version"], 2);
    // The mute is the account's own: the friend's side stays unmuted.
    const SignedIn second = signIn(kNewcomerPhone);
    // The same pair with the roles swapped: the second account asks about the first.
    EXPECT_EQ(
        http->get(
                QStringLiteral("/api/v1/me/friends/%1/conversation_preferences").arg(first.userId),
                second.accessToken)
            .data()["mute_notifications"],
        false);

    // An id of 0 is a bad request, while 999999 is a valid number that belongs to no friend and
    // gives 404.
    EXPECT_EQ(http->get("/api/v1/me/friends/0/conversation_preferences", first.accessToken).code(),
              40001);
    EXPECT_EQ(
        http->get("/api/v1/me/friends/999999/conversation_preferences", first.accessToken).status,
        404);
}

TEST_F(StandinFriends, MyChatGroupsAreEmptyInAWorldWithoutGroups)
{
    const SignedIn first = signIn(kCompletePhone);
    // All three filters are well formed, so the answer has to be an empty array and not an error
    // or null.
    const HttpResult mine = http->get(
        "/api/v1/me/chat-groups?status=active&provider_group_id=@grp1&limit=1", first.accessToken);
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(mine.data()["items"], json::array());
    EXPECT_EQ(mine.data()["has_more"], false);
    EXPECT_TRUE(mine.data()["next_cursor"].is_null());

    // %20 decodes to a single space, so this group id is present but blank and is refused like an
    // unknown status.
    for (const char *query : {"?status=dissolved", "?provider_group_id=%20", "?limit=51"})
        EXPECT_EQ(
            http->get(QStringLiteral("/api/v1/me/chat-groups") + query, first.accessToken).code(),
            40001)
            << query;
    EXPECT_EQ(http->get("/api/v1/me/chat-groups").status, 401);
}

// Dropping the table imitates a data folder from before friendships existed. restart() keeps the
// folder, so the friend seen afterwards can only come from the start-up creating the table and the
// demo friendship again.
TEST_F(StandinFriends, AWorldMadeBeforeFriendsGetsTheDemoFriendshipOnRestart)
{
    world().db().exec("DROP TABLE friendships");
    restart();
    // Signed in after the restart, as http now points at the new server.
    const SignedIn first = signIn(kCompletePhone);
    EXPECT_EQ(http->get("/api/v1/friends", first.accessToken).data()["items"].size(), 1u);
}

} // namespace
