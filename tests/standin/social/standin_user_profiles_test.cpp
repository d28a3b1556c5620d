/*
 * Reads profiles and post lists as signed-in accounts and compares the JSON with ids taken from
 * the demo world. Values from one answer feed the next request: a cursor from a posts page
 * continues that list, and a creator's user id leads to a profile whose public code is then
 * searched for. Some answers are also decoded with the app's own models, which ties the JSON to
 * the types that the app reads.
 */
#include "app/models/friend/friend_candidate.h"
#include "app/models/profile/public_user_profile.h"
// Public profiles through real HTTP: the relationship from friendships and
// shared groups, the private chat only with friends, the recent posts page,
// and nothing of the account that the profile must not show.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinUserProfiles : public StandinSocial
{
protected:
    // The viewer's phone decides whose session asks, and userId whose profile is shown. The raw
    // result is returned so that refusals can be checked too.
    HttpResult profileOf(const QString &viewer, qint64 userId)
    {
        return get(viewer, QStringLiteral("/api/v1/users/%1/profile").arg(userId));
    }
};

TEST_F(StandinUserProfiles, TheRelationshipDecidesWhatTheViewerMayDo)
{
    const HttpResult own = profileOf(kStarPhone, idOf(kStarPhone));
    ASSERT_EQ(own.status, 200) << own.body.toStdString();
    // Looking at oneself is a state of its own, and it offers no chat although the account exists
    // and is signed in.
    EXPECT_EQ(own.data()["relationship"]["state"], "self");
    EXPECT_FALSE(own.data()["direct_chat"]["can_start"].get<bool>());

    const json maple = profileOf(kStarPhone, idOf(kMaplePhone)).data();
    EXPECT_EQ(maple["id"], idOf(kMaplePhone));
    EXPECT_EQ(maple["nickname"], "林间晚风");
    EXPECT_EQ(maple["relationship"]["state"], "friend");
    EXPECT_FALSE(maple["relationship"]["source_label"].get<std::string>().empty());
    EXPECT_TRUE(maple["direct_chat"]["can_start"].get<bool>());
    EXPECT_EQ(maple["direct_chat"]["target"]["im_user_id"], imIdOf(kMaplePhone).toStdString());
    EXPECT_FALSE(maple["public_user_code"].get<std::string>().empty());
    // An account that is no creator has creator_id as null, while the shop account below must have
    // a positive integer there.
    EXPECT_TRUE(maple["creator_id"].is_null());
    EXPECT_TRUE(maple["tags"].is_array());
    EXPECT_FALSE(maple["tags"].empty());
    EXPECT_FALSE(maple.contains("phone"));

    // 周末探店 is no friend of the first account: at most a shared group, no chat.
    const json shop = profileOf(kStarPhone, idOf(kShopPhone)).data();
    const std::string state = shop["relationship"]["state"];
    // Either state is accepted, but the next check ties the label to it: "shared_group" needs a
    // label that is not empty, and "none" needs an empty one.
    EXPECT_TRUE(state == "shared_group" || state == "none") << state;
    EXPECT_EQ(state == "shared_group", !shop["relationship"]["source_label"].get<std::string>().empty());
    EXPECT_FALSE(shop["direct_chat"]["can_start"].get<bool>());
    // Without a chat the target is still an object and only the im_user_id key is left out, so a
    // reader must test for the key and not for a null target.
    EXPECT_TRUE(shop["direct_chat"]["target"].is_object());
    EXPECT_FALSE(shop["direct_chat"]["target"].contains("im_user_id"));
    EXPECT_TRUE(shop["creator_id"].is_number_integer());
    EXPECT_GT(shop["creator_id"].get<qint64>(), 0);

    // Seen the other way round the friendship holds too.
    EXPECT_EQ(profileOf(kMaplePhone, idOf(kStarPhone)).data()["relationship"]["state"], "friend");
}

TEST_F(StandinUserProfiles, RecentPostsAreAPageOfTheUsersPublishedPosts)
{
    const json shop = profileOf(kStarPhone, idOf(kShopPhone)).data();
    const json &recent = shop["recent_posts"];
    ASSERT_TRUE(recent.is_object());
    ASSERT_TRUE(recent["items"].is_array());
    EXPECT_TRUE(recent["has_more"].is_boolean());
    EXPECT_LE(recent["items"].size(), 20u);
    // The count covers more than this page: with 25 posts and a page of 20 the check reads 25 >=
    // 20.
    EXPECT_GE(shop["post_count"].get<qint64>(), static_cast<qint64>(recent["items"].size()));
    for (const json &post : recent["items"])
        EXPECT_EQ(post["author"]["id"], idOf(kShopPhone)) << post.dump();
}

TEST_F(StandinUserProfiles, ThePostsReadGoesOnWhereTheProfilesPageEnded)
{
    // 周末探店 has the most posts of the demo; a page of 2 makes it page.
    const qint64 shop = idOf(kShopPhone);
    const QString posts = QStringLiteral("/api/v1/users/%1/posts").arg(shop);
    const json first = get(kStarPhone, posts + QStringLiteral("?limit=2")).data();
    // Fatal on purpose, since items[1] is read further down and needs two entries.
    ASSERT_EQ(first["items"].size(), 2u);
    ASSERT_TRUE(first["has_more"].get<bool>());
    const QString cursor = QString::fromStdString(first["next_cursor"].get<std::string>());
    const json second =
        get(kStarPhone, posts + QStringLiteral("?limit=2&cursor=") + encoded(cursor)).data();
    ASSERT_FALSE(second["items"].empty());
    // The cursor must point past the last item already delivered; if it included that item, the
    // second page would begin with the same id.
    EXPECT_NE(second["items"][0]["id"], first["items"][1]["id"]);
    for (const json &post : second["items"])
        EXPECT_EQ(post["author"]["id"], shop) << post.dump();

    // The profile's own page and the posts read share their cursors.
    const json recent = profileOf(kStarPhone, shop).data()["recent_posts"];
    const json whole = get(kStarPhone, posts).data();
    EXPECT_EQ(whole["items"].size(), recent["items"].size()) << "20 a page unless asked";
    // A next page is asked for only when there is one, because reading next_cursor as a string
    // would throw if it were null.
    if (recent["has_more"].get<bool>()) {
        const QString next = QString::fromStdString(recent["next_cursor"].get<std::string>());
        EXPECT_EQ(get(kStarPhone, posts + QStringLiteral("?cursor=") + encoded(next)).status, 200);
    }

    // The cursor was issued for the shop account's posts, so using it on another user's list must
    // give 400 and not some page of that list.
    const QString other = QStringLiteral("/api/v1/users/%1/posts").arg(idOf(kMaplePhone));
    EXPECT_EQ(get(kStarPhone, other + QStringLiteral("?cursor=") + encoded(cursor)).status, 400)
        << "a cursor pages only the list it came from";
    EXPECT_EQ(get(kStarPhone, posts + QStringLiteral("?limit=0")).status, 400);
    // A user who does not exist gives 404, which keeps that case apart from a real user with no
    // posts.
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/users/987654/posts")).status, 404);
}

TEST_F(StandinUserProfiles, AnUnknownOrMalformedUserIsRefused)
{
    const HttpResult unknown = profileOf(kStarPhone, 987654);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.code(), 40401);
    EXPECT_EQ(unknown.message(), "资源不存在");
    // "abc" is no id at all and gives 400, while 987654 above is a well-formed id without a user
    // and gives 404.
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/users/abc/profile")).status, 400);
    const HttpResult signedOut =
        call(QString(), {"GET", QStringLiteral("/api/v1/users/1/profile"), {}, {}, {}, {}});
    EXPECT_EQ(signedOut.status, 401);
}

} // namespace

// Follows creator 3010 through three reads: the creator gives user_id, the profile of that user
// gives public_user_code, and that code as the keyword must find a friend candidate. The test
// stands after the unnamed namespace, whose fixture is still visible in the same source file.
TEST_F(StandinUserProfiles, ARankedCreatorsAccountCanBeFoundAndAsked)
{
    const json creator = get(kStarPhone, QStringLiteral("/api/v1/creators/3010")).data();
    const qint64 userId = creator["user_id"].get<qint64>();
    // As the app asks: its posts carry the comment presentation it speaks.
    const HttpResult profile = get(
        kStarPhone,
        QStringLiteral("/api/v1/users/%1/profile?comment_presentation=v2").arg(userId));
    ASSERT_EQ(profile.status, 200) << profile.body.toStdString();
    EXPECT_EQ(profile.data()["comment_presentation"], "v2");
    const std::string code = profile.data()["public_user_code"];
    // An empty code would turn the search below into one without a keyword, so the test stops
    // here.
    ASSERT_FALSE(code.empty());
    const orvat::PublicUserProfile decoded = orvat::PublicUserProfile::fromJson(profile.data());
    EXPECT_EQ(decoded.id, userId);
    const HttpResult found = get(
        kStarPhone,
        QStringLiteral("/api/v1/friend_candidates?keyword=%1").arg(QString::fromStdString(code)));
    ASSERT_EQ(found.status, 200) << found.body.toStdString();
    EXPECT_FALSE(found.data()["items"].empty()) << found.body.toStdString();
    // The decoded value is dropped because only the decoding matters: an exception from fromJson
    // fails the test.
    for (const json &item : found.data()["items"])
        (void)orvat::FriendCandidate::fromJson(item);
}
