/*
 * Blocks users through the API and checks the outcome twice over: in the HTTP answers and in the
 * friendships and chat guards read straight from the world. block() sends the PUT and
 * requestStateFrom() reads a friend request back from the list, so a test can compare the state
 * before and after a block.
 */
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinUserBlock : public StandinSocial
{
protected:
    // The key is optional so a test can leave it out, and the caller picks it so the same one can
    // be sent twice to make a retry.
    HttpResult block(const QString &phone, qint64 userId, std::optional<QString> key)
    {
        return call(phone, {"PUT",
                            QStringLiteral("/api/v1/users/%1/block").arg(userId),
                            json::object(),
                            key,
                            {},
                            {}});
    }
    // Looks at the one page the server returns by default and takes the first item whose nickname
    // matches; "none" means that no such request was listed.
    std::string requestStateFrom(const QString &phone, const char *direction,
                                 const std::string &nickname)
    {
        const HttpResult page =
            get(phone, QStringLiteral("/api/v1/friend_requests?direction=%1").arg(direction));
        for (const json &item : page.data()["items"]) {
            if (item["counterpart_nickname"] == nickname)
                return item["status"].get<std::string>();
        }
        return "none";
    }
};

TEST_F(StandinUserBlock, BlockingAFriendEndsTheFriendshipAndTheChatOnBothSides)
{
    const qint64 star = idOf(kStarPhone);
    const qint64 maple = idOf(kMaplePhone);
    const QString key = newKey();

    const HttpResult blocked = block(kStarPhone, maple, key);
    ASSERT_EQ(blocked.status, 200) << blocked.body.toStdString();
    EXPECT_EQ(blocked.data()["blocked"], true);
    // Both orders are asked, because an ending kept for only one side would pass a single check.
    EXPECT_FALSE(world().friendships.areFriends(star, maple));
    EXPECT_FALSE(world().friendships.areFriends(maple, star));
    EXPECT_TRUE(world().c2cGuards.isTerminated(star, maple));
    EXPECT_TRUE(world().c2cGuards.isTerminated(maple, star));
    // Neither friend list names the other any more.
    for (const auto &[phone, other] : {std::pair{kStarPhone, maple}, {kMaplePhone, star}}) {
        const json friends = get(phone, "/api/v1/friends").data();
        ASSERT_TRUE(friends["items"].is_array());
        for (const json &item : friends["items"])
            EXPECT_NE(item["friend_user_id"].get<qint64>(), other);
    }
    // A retry answers the same without a second ending.
    const auto guards = world().c2cGuards.after(star, 0, 100).items.size();
    // The guards were counted just before this repeat with the same key, so an added guard would
    // show as a larger count.
    EXPECT_EQ(block(kStarPhone, maple, key).data(), blocked.data());
    EXPECT_EQ(world().c2cGuards.after(star, 0, 100).items.size(), guards);
}

TEST_F(StandinUserBlock, BlockingSomeoneWhoAskedClosesTheRequestBothSidesList)
{
    // The request has to be pending first, or "canceled" below would not prove that the block
    // changed it.
    ASSERT_EQ(requestStateFrom(kStarPhone, "incoming", "周末探店"), "pending");
    ASSERT_EQ(block(kStarPhone, idOf(kShopPhone), newKey()).status, 200);
    EXPECT_EQ(requestStateFrom(kStarPhone, "incoming", "周末探店"), "canceled");
    EXPECT_EQ(world().c2cGuards.isTerminated(idOf(kStarPhone), idOf(kShopPhone)), false);
}

TEST_F(StandinUserBlock, OnlyAnotherExistingUserCanBeBlockedAndOnlyWithAKey)
{
    const qint64 star = idOf(kStarPhone);
    EXPECT_EQ(block(kStarPhone, star, newKey()).status, 403);
    EXPECT_EQ(block(kStarPhone, 999999, newKey()).status, 404);
    EXPECT_EQ(block(kStarPhone, idOf(kMaplePhone), std::nullopt).code(), 40001);
    EXPECT_EQ(block({}, idOf(kMaplePhone), newKey()).status, 401);
    // The calls without a key and without a session both aimed at this friend, so the friendship
    // still standing shows that neither refusal took effect.
    EXPECT_TRUE(world().friendships.areFriends(star, idOf(kMaplePhone)));
}

} // namespace
