/*
 * Pins how a community summary is decoded from JSON and how altered copies of it are made. A table
 * of payloads runs through fromJson, and each result is compared with a summary built by hand. The
 * other tests start from fromJson too; the copy test feeds the viewer's copyWith into the
 * summary's, first joining and then leaving.
 */
#include "app/models/community/community_summary.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// Baseline that the expected values are edited from. It follows whatever defaults the type has, so
// the literal default texts are pinned separately in DefaultsNameTheCommunityCreatorAndRole.
CommunitySummary defaults()
{
    return CommunitySummary{};
}

TEST(CommunitySummary, DecodesLenientlyAndFallsBackFieldByField)
{
    struct Case
    {
        const char *what;
        Json json;
        CommunitySummary expected;
    };
    // The matching payload sends post_count as the text "7", can_post as 1 and can_manage_content
    // as "1"; they must still give 7, true and true.
    CommunitySummary full;
    full.id = 12;
    full.name = QStringLiteral("Sorvane 城市");
    full.description = QStringLiteral("周末一起走走");
    full.coverUrl = QStringLiteral("https://img.example/c.png");
    full.memberCount = 12345;
    full.postCount = 7;
    full.version = 3;
    full.creator = {5, QStringLiteral("阿青")};
    full.viewer = {true, QStringLiteral("owner"), true, true};

    // " 12 " is trimmed to 12, "0x28" is read as hexadecimal (2 * 16 + 8 = 40), and the number 7
    // given as a name becomes the text "7".
    CommunitySummary textual = defaults();
    textual.id = 12;
    textual.memberCount = 40;
    textual.name = QStringLiteral("7");
    textual.viewer.isJoined = true;
    textual.viewer.canPost = true;

    // An empty text counts as a value and must not bring back the default, as null does. A null
    // QString equals an empty one, so either result passes.
    CommunitySummary emptyTexts = defaults();
    emptyTexts.name = QString();
    emptyTexts.creator.displayName = QString();
    emptyTexts.viewer.role = QString();

    // Integers refuse the JSON number 12.0, which reads 0 although its value is whole, while the
    // flag is_joined accepts 1.0 as true. Flags sent as 2, "true" or "yes" read false.
    const Case cases[] = {
        {"empty object: every default", Json::object(), defaults()},
        {"all fields",
         {{"id", 12},
          {"name", "Sorvane 城市"},
          {"description", "周末一起走走"},
          {"cover_url", "https://img.example/c.png"},
          {"member_count", 12345},
          {"post_count", "7"},
          {"version", 3},
          {"creator", {{"id", 5}, {"display_name", "阿青"}}},
          {"viewer",
           {{"is_joined", true},
            {"role", "owner"},
            {"can_post", 1},
            {"can_manage_content", "1"},
            {"can_comment", true},
            {"can_leave", false}}}},
         full},
        {"numbers as text, a number as the name, flags as 1 and \"1\"",
         {{"id", " 12 "},
          {"member_count", "0x28"},
          {"name", 7},
          {"viewer", {{"is_joined", 1.0}, {"can_post", "1"}}}},
         textual},
        {"unusable numbers and flags read 0 and false",
         {{"id", 12.0},
          {"member_count", "2.5"},
          {"post_count", "x"},
          {"version", nullptr},
          {"viewer", {{"is_joined", "true"}, {"can_post", 2}, {"can_manage_content", "yes"}}}},
         defaults()},
        {"null texts take their defaults",
         {{"name", nullptr},
          {"creator", {{"display_name", nullptr}}},
          {"viewer", {{"role", nullptr}}}},
         defaults()},
        {"empty texts stay empty",
         {{"name", ""}, {"creator", {{"display_name", ""}}}, {"viewer", {{"role", ""}}}},
         emptyTexts},
        {"creator and viewer that are no objects read as empty ones",
         {{"creator", "阿青"}, {"viewer", Json::array({true})}},
         defaults()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CommunitySummary decoded = CommunitySummary::fromJson(c.json);
        // The single-field checks come first so that a failure names its field; the whole
        // comparison at the end also takes in fields such as version and postCount.
        EXPECT_EQ(decoded.id, c.expected.id);
        EXPECT_EQ(decoded.name, c.expected.name);
        EXPECT_EQ(decoded.memberCount, c.expected.memberCount);
        EXPECT_EQ(decoded.creator, c.expected.creator);
        EXPECT_EQ(decoded.viewer, c.expected.viewer);
        EXPECT_EQ(decoded, c.expected);
    }
}

TEST(CommunitySummary, DefaultsNameTheCommunityCreatorAndRole)
{
    const CommunitySummary community = CommunitySummary::fromJson(Json::object());
    EXPECT_EQ(community.name, QStringLiteral("社区"));
    EXPECT_EQ(community.creator.displayName, QStringLiteral("UP 主"));
    EXPECT_EQ(community.viewer.role, QStringLiteral("member"));
}

TEST(CommunitySummary, CopiesReplaceOnlyTheMemberCountAndTheViewer)
{
    const CommunitySummary community = CommunitySummary::fromJson(
        {{"id", 3},
         {"name", "夜跑"},
         {"member_count", 9},
         {"post_count", 4},
         {"version", 2},
         {"viewer", {{"is_joined", false}, {"role", "owner"}, {"can_manage_content", true}}}});

    EXPECT_EQ(community.copyWith({}), community);

    // Joining through the viewer's copyWith sets canPost along with isJoined, so both change in
    // the expected value although the payload has no can_post.
    const CommunitySummary joined =
        community.copyWith({.memberCount = 10, .viewer = community.viewer.copyWith(true)});
    CommunitySummary expected = community;
    expected.memberCount = 10;
    expected.viewer.isJoined = true;
    expected.viewer.canPost = true;
    EXPECT_EQ(joined, expected);

    // Leaving takes the right to post with it; role and moderation stay.
    const CommunityViewer left = joined.viewer.copyWith(false);
    EXPECT_FALSE(left.isJoined);
    EXPECT_FALSE(left.canPost);
    EXPECT_EQ(left.role, QStringLiteral("owner"));
    EXPECT_TRUE(left.canManageContent);
}

} // namespace
} // namespace orvat
