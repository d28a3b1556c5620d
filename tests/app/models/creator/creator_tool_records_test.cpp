// The creator tools' own documents: lenient field by field, except the
// interest version an interest change is sent under.
#include "app/core/errors/format_exception.h"
#include "app/models/creator/creator_homepage.h"
#include "app/models/creator/creator_homepage_settings.h"
#include "app/models/creator/creator_settings.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Builds one featured work. The post id is taken as json so a test can pass a number or text, and
// view_count is text on purpose, to show that it is still read as a number.
json work(json postId, const char *title)
{
    return {{"post_id", postId},
            {"title", title},
            {"cover_url", "c"},
            {"view_count", "5"},
            {"like_count", 2}};
}

// The smallest document CreatorSettings accepts: the interest version is the one field it insists
// on, and 0 is a valid value for it.
json settingsJson()
{
    return {{"creator_interest_version", 0}};
}

TEST(CreatorHomepageSettingsRecord, KeepsTheFirstThreeWorksThatNameAPost)
{
    // The works with 0, the plain text and -3 name no usable post and take up no place. 11, "12"
    // and 13 fill the three places, so 14 is left out.
    const json data = {{"featured_works",
                        {work(11, "a"), work(0, "zero"), work("12", "b"), "not an object",
                         work(-3, "negative"), work(13, "c"), work(14, "d")}}};
    const CreatorHomepageSettings settings = CreatorHomepageSettings::fromJson(data);
    EXPECT_EQ(creatorFeaturedPostIds(settings.featuredWorks), (QList<qint64>{11, 12, 13}));
    EXPECT_EQ(settings.featuredWorks[1].viewCount, 5) << "counts as text read as numbers";

    // The homepage keeps every valid work: it has no cap of its own.
    const CreatorHomepage homepage = CreatorHomepage::fromJson(data);
    EXPECT_EQ(creatorFeaturedPostIds(homepage.featuredWorks), (QList<qint64>{11, 12, 13, 14}));
}

// Each field falls back by itself: a missing or null ratio becomes 39:19 and a null entry
// community becomes none, without touching the others.
TEST(CreatorHomepageSettingsRecord, FallsBackFieldByField)
{
    struct Case
    {
        const char *name;
        json data;
        QString ratio;
        // An empty optional means no entry community is chosen.
        std::optional<qint64> entry;
        int communities;
    };
    // In the last case the ids 3 and "4" are kept, while the id 0, the bare 5 and the object
    // without an id are dropped, leaving 2. The check after the loop picks this case by its index,
    // so a case added before it would shift that.
    const Case cases[] = {
        {"empty", json::object(), QStringLiteral("39:19"), std::nullopt, 0},
        {"null ratio and entry",
         {{"cover_crop_ratio", nullptr}, {"entry_community_id", nullptr}},
         QStringLiteral("39:19"),
         std::nullopt,
         0},
        {"given",
         {{"cover_crop_ratio", "1:1"}, {"entry_community_id", "8"}},
         QStringLiteral("1:1"),
         8,
         0},
        {"communities without an id dropped",
         {{"available_communities",
           {{{"id", 3}, {"name", "甲"}}, {{"id", 0}}, {{"id", "4"}}, 5, {{"name", "无"}}}}},
         QStringLiteral("39:19"),
         std::nullopt,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CreatorHomepageSettings settings = CreatorHomepageSettings::fromJson(c.data);
        EXPECT_EQ(settings.coverCropRatio, c.ratio);
        EXPECT_EQ(settings.entryCommunityId, c.entry);
        EXPECT_EQ(settings.availableCommunities.size(), c.communities);
    }
    const auto options = CreatorHomepageSettings::fromJson(cases[3].data).availableCommunities;
    EXPECT_EQ(options[1].name, QStringLiteral("社区")) << "a community without a name";
}

// Links are trimmed when read, when built through of and when written. A link that is blank after
// trimming becomes none, and it is sent as an explicit null with its key still present.
TEST(CreatorSocialLinksRecord, TrimsBothWaysAndSendsBlankAsNull)
{
    const CreatorSocialLinks read = CreatorSocialLinks::fromJson(
        {{"xiaohongshu", "   "}, {"weibo", "  @me "}, {"bilibili", nullptr}});
    EXPECT_EQ(read.xiaohongshu, std::nullopt);
    EXPECT_EQ(read.weibo, QStringLiteral("@me"));
    EXPECT_EQ(read.bilibili, std::nullopt);
    // Comparing the dumped text also fixes the key order, which is not alphabetical here, so the
    // result must keep the order of insertion.
    EXPECT_EQ(read.toJson().dump(), R"({"xiaohongshu":null,"weibo":"@me","bilibili":null})");

    // Values set by hand are trimmed on the way out too.
    CreatorSocialLinks typed;
    // Direct assignment passes by the trimming done in fromJson and of, which is why toJson has to
    // trim again.
    typed.bilibili = QStringLiteral(" space.x ");
    typed.weibo = QStringLiteral("  ");
    EXPECT_EQ(typed.toJson().dump(), R"({"xiaohongshu":null,"weibo":null,"bilibili":"space.x"})");
    EXPECT_EQ(
        CreatorSocialLinks::of(QStringLiteral(" "), QStringLiteral(""), QStringLiteral(" b ")),
        (CreatorSocialLinks{std::nullopt, std::nullopt, QStringLiteral("b")}));
    // Input that is not an object decodes to a record without links and does not throw.
    EXPECT_EQ(CreatorSocialLinks::fromJson("not an object"), CreatorSocialLinks{});
}

// The version must be a whole number of at least 0, given as a number or as text. Anything else
// throws, since falling back to a default would send a later interest change under a version the
// service never gave.
TEST(CreatorSettingsRecord, TheInterestVersionIsStrict)
{
    struct Case
    {
        const char *name;
        json value;
        std::optional<qint64> expected; // nothing: the whole document fails
    };
    // Zero is the lowest value accepted. The fraction is not rounded, true is not read as 1, and
    // the huge value, 2^64 - 1, is refused because it does not fit a qint64.
    const Case cases[] = {
        {"number", 3, 3},
        {"text", "3", 3},
        {"text with blanks", " 4 ", 4},
        {"zero", 0, 0},
        {"negative", -1, {}},
        {"negative text", "-1", {}},
        {"fraction", 3.5, {}},
        {"word", "three", {}},
        {"null", nullptr, {}},
        {"boolean", true, {}},
        {"huge", json(18446744073709551615ULL), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const json data = {{"creator_interest_version", c.value}};
        // The optional's presence picks the branch, so a valid version of 0 is still compared as a
        // value and not taken for a failure.
        if (c.expected) {
            EXPECT_EQ(CreatorSettings::fromJson(data).creatorInterestVersion, *c.expected);
        } else {
            try {
                CreatorSettings::fromJson(data);
                ADD_FAILURE() << "decoded";
            } catch (const FormatException &error) {
                EXPECT_EQ(error.message(), QStringLiteral("creator_interest_version 无效"));
            }
        }
    }
    // A missing key is refused just like an unreadable value.
    EXPECT_THROW(CreatorSettings::fromJson(json::object()), FormatException) << "absent";
}

// With a valid version in place, the other fields are read leniently: flags, defaults, the pending
// change and the nested lists.
TEST(CreatorSettingsRecord, ReadsLenientlyAroundTheVersion)
{
    struct Case
    {
        const char *name;
        json flag;
        bool expected;
    };
    // Unlike the content records, "1" and 1 are no true here.
    const Case flags[] = {{"true", true, true},        {"TRUE text", "TRUE", true},
                          {"True text", "True", true}, {"one", 1, false},
                          {"one text", "1", false},    {"false", false, false}};
    for (const Case &c : flags) {
        SCOPED_TRACE(c.name);
        // Starting from a fresh document each time keeps one case's flags out of the next.
        json data = settingsJson();
        data["auto_reply_enabled"] = c.flag;
        data["watermark_enabled"] = c.flag;
        const CreatorSettings settings = CreatorSettings::fromJson(data);
        EXPECT_EQ(settings.autoReplyEnabled, c.expected);
        EXPECT_EQ(settings.watermarkEnabled, c.expected);
    }

    // Position, message policy and certification type have text defaults, while the reply text and
    // the certification time have none and stay empty.
    const CreatorSettings defaults = CreatorSettings::fromJson(settingsJson());
    EXPECT_EQ(defaults.watermarkPosition, QStringLiteral("bottom_right"));
    EXPECT_EQ(defaults.directMessagePolicy, QStringLiteral("everyone"));
    EXPECT_EQ(defaults.certificationType, QStringLiteral("verified_creator"));
    EXPECT_EQ(defaults.autoReplyContent, std::nullopt);
    EXPECT_EQ(defaults.certifiedAt, std::nullopt);

    struct Pending
    {
        const char *name;
        json value;
        bool present;
    };
    // A pending change exists only when the value is an object with something in it. An empty
    // object counts as none, just like null, a list or text.
    const Pending pendings[] = {{"empty object", json::object(), false},
                                {"list", json::array({1}), false},
                                {"text", "pending", false},
                                {"null", nullptr, false},
                                {"object", {{"status", "pending"}}, true}};
    for (const Pending &p : pendings) {
        SCOPED_TRACE(p.name);
        json data = settingsJson();
        data["pending_interest_change"] = p.value;
        EXPECT_EQ(CreatorSettings::fromJson(data).pendingInterestChange.has_value(), p.present);
    }

    json full = settingsJson();
    full["version"] = "9";
    // Interests keep an id as text and a name: the number 1 becomes "1", the extra code is not
    // carried over, and the text entry is dropped.
    full["main_interests"] = {{{"id", 1}, {"name", "摄影"}, {"code", "x"}}, "junk"};
    // A rejected change still counts as present, so its interests and the reason note stay
    // readable.
    full["pending_interest_change"] = {{"id", "c1"},
                                       {"status", "rejected"},
                                       {"interests", {{{"id", "2"}, {"name", "旅行"}}}},
                                       {"review_reason_note", "不符合"}};
    const CreatorSettings settings = CreatorSettings::fromJson(full);
    EXPECT_EQ(settings.version, 9);
    EXPECT_EQ(settings.mainInterests, (QList<CreatorInterest>{{"1", "摄影"}}));
    EXPECT_EQ(settings.pendingInterestChange->interests, (QList<CreatorInterest>{{"2", "旅行"}}));
    EXPECT_EQ(settings.pendingInterestChange->reviewReasonNote, QStringLiteral("不符合"));
}

// An empty content in the change set means keep the old reply, so removing the reply needs a flag
// of its own.
TEST(CreatorSettingsRecord, CopyWithClearsOrReplacesTheAutoReply)
{
    CreatorSettings base;
    base.autoReplyContent = QStringLiteral("old");
    base.autoReplyEnabled = true;
    base.version = 4;

    struct Case
    {
        const char *name;
        CreatorSettings::Changes changes;
        std::optional<QString> content;
        bool enabled;
    };
    // The first three places in the braces are the new content, the enabled flag and the clear
    // flag. In the last case clear is true, so "new" is ignored and the content ends empty, while
    // the enabled flag, not given, stays true.
    const Case cases[] = {
        {"nothing given keeps it", {}, QStringLiteral("old"), true},
        {"a value replaces it",
         {QStringLiteral("new"), false, false, {}, {}},
         QStringLiteral("new"),
         false},
        {"clear wins over a value", {QStringLiteral("new"), {}, true, {}, {}}, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CreatorSettings next = base.copyWith(c.changes);
        EXPECT_EQ(next.autoReplyContent, c.content);
        EXPECT_EQ(next.autoReplyEnabled, c.enabled);
        // The change sets here carry no version, so each copy must keep the base's 4.
        EXPECT_EQ(next.version, 4);
    }
    // Setting the member by name leaves the other changes unset, so this step replaces the pending
    // change alone.
    CreatorSettings::Changes pending;
    pending.pendingInterestChange = CreatorInterestChange{QStringLiteral("pending"), {}, {}};
    EXPECT_EQ(base.copyWith(pending).pendingInterestChange->status, QStringLiteral("pending"));
}

TEST(CreatorHomepageRecord, ReadsTagsAndCountsLeniently)
{
    const CreatorHomepage homepage = CreatorHomepage::fromJson({{"creator_id", 5},
                                                                {"industry_tags", {"摄影", 3}},
                                                                {"intro", nullptr},
                                                                {"version", "7"},
                                                                {"community_count", 2.5},
                                                                {"featured_works", "none"}});
    // A tag that is a number is kept as its text, in contrast to works, where an entry that is no
    // object is dropped.
    EXPECT_EQ(homepage.industryTags, (QStringList{QStringLiteral("摄影"), QStringLiteral("3")}));
    EXPECT_EQ(homepage.intro, QString());
    EXPECT_EQ(homepage.version, 7);
    EXPECT_EQ(homepage.communityCount, 0) << "a fraction is unreadable";
    EXPECT_TRUE(homepage.featuredWorks.isEmpty());
}

// The list is compared as a whole, so adding, removing or moving a ratio fails the test. The first
// one, 39:19, is also what the homepage settings fall back to.
TEST(CreatorCoverCropRatios, AreTheSevenInOrder)
{
    EXPECT_EQ(creatorCoverCropRatios(),
              (QStringList{"39:19", "19:39", "16:9", "9:16", "4:3", "3:4", "1:1"}));
    // A well-formed ratio is still refused when it is not on the list.
    EXPECT_FALSE(isCreatorCoverCropRatio(QStringLiteral("2:1")));
}

} // namespace
