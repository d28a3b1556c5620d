/*
 * Checks how a public profile is decoded from JSON, from a full document down to the smallest one
 * that still decodes. Scalar fields are read leniently and fall back to defaults, and unusable
 * tags are skipped. The relationship, direct chat and recent posts sections are stricter: each
 * must be an object, or the whole decode throws. Most cases swap a single key of the minimal
 * document, so the outcome depends on that key.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/profile/public_user_profile.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Holds an id and the three required sections, two of them empty objects. Removing a section makes
// fromJson throw, so tests of other fields have to keep them.
json minimalProfile()
{
    return {{"id", 9},
            {"relationship", json::object()},
            {"direct_chat", json::object()},
            {"recent_posts", {{"items", json::array()}}}};
}

// Overwrites the key if the minimal document has it and adds it otherwise; a null value is stored
// as an explicit null, not as a missing key.
PublicUserProfile decodeWith(const char *key, const json &value)
{
    json data = minimalProfile();
    data[key] = value;
    return PublicUserProfile::fromJson(data);
}

TEST(PublicUserProfile, AFullProfileDecodesEveryFieldAndDropsThePublicNumber)
{
    const json data = {
        {"tags", {{{"code", "t1"}, {"name", "旅行"}}, {{"code", "t2"}, {"name", ""}}, "x"}},
        {"id", "42"},
        {"nickname", "小林"},
        {"bio", "拍照"},
        {"sorv_handle", "sv-001"},
        {"public_user_code", "P42"},
        {"avatar_url", "https://a/1.png"},
        {"creator_id", "7"},
        {"post_count", 12},
        {"public_group_count", "3"},
        {"relationship", {{"state", "shared_group"}, {"source_label", "同在 摄影群"}}},
        {"direct_chat", {{"can_start", true}, {"target", {{"im_user_id", " im42 "}}}}},
        {"recent_posts",
         {{"items", {{{"id", 5}, {"title", "晚霞"}}}}, {"next_cursor", "c2"}, {"has_more", true}}},
    };
    const PublicUserProfile profile = PublicUserProfile::fromJson(data);
    // Three entries go in and one comes out: the tag with an empty name and the bare text "x" are
    // skipped without failing the profile. The size is asserted before tags[0] is read.
    ASSERT_EQ(profile.tags.size(), 1);
    EXPECT_EQ(profile.tags[0].name, QStringLiteral("旅行"));
    // The id, creator id and group count arrive as text and the post count as a number; both forms
    // decode to integers.
    EXPECT_EQ(profile.id, 42);
    EXPECT_EQ(profile.nickname, QStringLiteral("小林"));
    EXPECT_EQ(profile.bio, QStringLiteral("拍照"));
    EXPECT_EQ(profile.publicUserCode, QStringLiteral("P42"));
    EXPECT_EQ(profile.avatarUrl, QStringLiteral("https://a/1.png"));
    EXPECT_EQ(profile.creatorId, 7);
    EXPECT_EQ(profile.postCount, 12);
    EXPECT_EQ(profile.publicGroupCount, 3);
    EXPECT_EQ(profile.relationship.state, QStringLiteral("shared_group"));
    EXPECT_EQ(profile.relationship.sourceLabel, QStringLiteral("同在 摄影群"));
    EXPECT_FALSE(profile.relationship.isFriend());
    EXPECT_FALSE(profile.relationship.isSelf());
    EXPECT_TRUE(profile.directChat.canStart);
    // The input " im42 " has blanks around it, which the decoder trims.
    EXPECT_EQ(profile.directChat.imUserId, QStringLiteral("im42"));
    ASSERT_EQ(profile.recentPosts.items.size(), 1);
    EXPECT_EQ(profile.recentPosts.items[0].title, QStringLiteral("晚霞"));
    EXPECT_EQ(profile.recentPosts.nextCursor, QStringLiteral("c2"));
    EXPECT_TRUE(profile.recentPosts.hasMore);
}

TEST(PublicUserProfile, MissingAndOddFieldsFallBack)
{
    const PublicUserProfile bare = PublicUserProfile::fromJson(minimalProfile());
    EXPECT_EQ(bare.nickname, QStringLiteral("Sorv 用户"));
    EXPECT_EQ(bare.relationship.state, QStringLiteral("none"));
    EXPECT_TRUE(bare.tags.isEmpty());
    // Null counts as missing and brings the default name, but an empty text is kept as it is.
    EXPECT_EQ(decodeWith("nickname", nullptr).nickname, QStringLiteral("Sorv 用户"));
    EXPECT_EQ(decodeWith("nickname", "").nickname, QString());
    // The braces build an object here, not a list, so no tags are read.
    EXPECT_TRUE(decodeWith("tags", {{"name", "旅行"}}).tags.isEmpty());
    EXPECT_EQ(decodeWith("id", "abc").id, 0);

    struct CreatorCase
    {
        json value;
        std::optional<qint64> expected;
    };
    // A creator id must be positive to count. Zero, negatives and unreadable text give no value,
    // unlike the profile id, where "abc" becomes 0.
    const CreatorCase creators[] = {
        {0, std::nullopt},   {-3, std::nullopt}, {"", std::nullopt},
        {"x", std::nullopt}, {"42", 42},         {42, 42},
    };
    for (const CreatorCase &c : creators) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(decodeWith("creator_id", c.value).creatorId, c.expected);
    }
}

TEST(PublicUserProfile, OnlyTrueOneOrTheTextTrueStartAChat)
{
    struct Case
    {
        json canStart;
        bool expected;
    };
    // The number 1 counts as true but the text "1" does not; text matches only the word "true", in
    // either case shown.
    const Case cases[] = {
        {true, true},  {1, true},        {"TRUE", true}, {"true", true}, {"1", false},
        {0, false},    {"yes", false},   {false, false}, {nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.canStart.dump());
        // A target that is not an object just leaves the chat without an id; it neither throws nor
        // changes can_start.
        const auto chat =
            decodeWith("direct_chat", {{"can_start", c.canStart}, {"target", "not an object"}})
                .directChat;
        EXPECT_EQ(chat.canStart, c.expected);
        EXPECT_EQ(chat.imUserId, std::nullopt);
    }
    // An id made of blanks trims to nothing and reads as absent, while can_start stays true
    // independently of it.
    const auto blanks =
        decodeWith("direct_chat", {{"can_start", "TRUE"}, {"target", {{"im_user_id", "   "}}}})
            .directChat;
    EXPECT_TRUE(blanks.canStart);
    EXPECT_EQ(blanks.imUserId, std::nullopt);
}

TEST(PublicUserProfile, ARequiredSectionThatIsNoObjectFailsTheWholeProfile)
{
    for (const char *key : {"relationship", "direct_chat", "recent_posts"}) {
        for (const json &value : {json(), json("x"), json::array()}) {
            SCOPED_TRACE(std::string(key) + "=" + value.dump());
            json data = minimalProfile();
            // The null entry stands for a missing section, so a missing and a mistyped section
            // must give the same error.
            if (value.is_null())
                data.erase(key);
            else
                data[key] = value;
            // The exception is caught by hand because its message is compared too; reaching
            // ADD_FAILURE means that the decode succeeded.
            try {
                PublicUserProfile::fromJson(data);
                ADD_FAILURE() << "decoded";
            } catch (const FormatException &error) {
                EXPECT_EQ(error.message(), QStringLiteral("响应 data 必须是 JSON 对象"));
            }
        }
    }
}

} // namespace
