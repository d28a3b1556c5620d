/*
 * Pins how the home page JSON becomes typed records: which fields fall back to another field or a
 * default, which value types are accepted, and which list entries are dropped. The decoders take
 * the current time as an argument, so the relative labels can be checked against one fixed
 * instant. Later tests follow the decoded records onward, into the feed post used for interactions
 * and into the equality and hashing of the view state.
 */
#include "app/models/home/home_content_json.h"
#include "app/models/home/home_joined_label.h"
#include "app/models/home/home_post_interactions.h"
#include "framework/time/iso_date_time.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// A fixed noon in UTC stands in for the clock, so no expected label depends on when the tests run.
// The parse result is dereferenced at once, so the text has to be valid.
const QDateTime kNow = *IsoDateTime::parse(u"2026-03-10T12:00:00.000Z");

// Gives the time that many seconds before kNow as UTC text; a negative count lands in the future.
QString isoBefore(qint64 seconds)
{
    return IsoDateTime::formatUtc(kNow.addSecs(-seconds));
}

TEST(HomeContentJsonTest, CategoriesStartWithRecommendAndDropEntriesWithoutAKey)
{
    const QList<HomeCategory> onlyRecommend = {HomeCategory::recommend()};
    // A missing list and a value that is not a list are treated alike: the recommend entry is
    // still there, alone.
    EXPECT_EQ(homeContentFromJson(Json::object(), kNow).categories, onlyRecommend);
    EXPECT_EQ(homeContentFromJson({{"categories", "food"}}, kNow).categories, onlyRecommend);

    // Each entry covers one rule for the key. A null or missing code falls back to category, but
    // an empty code does not, so "drop" disappears along with the entry that has no key and the
    // bare string "music". The number 7 is accepted and becomes text.
    const Json data = {{"categories", Json::array({
                                          {{"code", "food"}, {"name", "  "}},
                                          {{"code", ""}, {"category", "drop"}, {"name", "空"}},
                                          {{"category", "travel"}, {"name", " 旅行 "}},
                                          {{"code", nullptr}, {"category", "art"}},
                                          {{"name", "无键"}},
                                          "music",
                                          {{"code", 7}, {"name", "数字"}},
                                          {{"code", "food"}, {"name", "又一个"}},
                                      })}};
    // A blank or missing name shows the key instead, as for food and art. The second food stays,
    // so duplicate keys are not merged, and the order is that of the input after the recommend
    // entry.
    const QList<HomeCategory> expected = {
        {q("recommend"), q("推荐")}, {q("food"), q("food")}, {q("travel"), q("旅行")},
        {q("art"), q("art")},        {q("7"), q("数字")},    {q("food"), q("又一个")},
    };
    EXPECT_EQ(homeContentFromJson(data, kNow).categories, expected);
}

TEST(HomeContentJsonTest, FlagsTakeOnlyTrueAndTheNumberOne)
{
    struct Case
    {
        Json value;
        bool expected;
    };
    // Both 1 and 1.0 count as true, but the texts "true" and "1" and the number 2 do not: there is
    // no general truthiness here.
    for (const Case &c :
         {Case{true, true}, Case{1, true}, Case{1.0, true}, Case{"true", false}, Case{"1", false},
          Case{2, false}, Case{false, false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.value.dump());
        // The same value goes through the creator flag, the post flag and the two nested viewer
        // flags, so all of them must follow one rule.
        EXPECT_EQ(homeCreatorFromJson({{"is_following", c.value}}).isFollowing, c.expected);
        const HomePost post =
            homePostFromJson({{"is_following", c.value},
                              {"viewer", {{"is_liked", c.value}, {"is_bookmarked", c.value}}}},
                             kNow);
        EXPECT_EQ(post.isFollowing, c.expected);
        EXPECT_EQ(post.isLiked, c.expected);
        EXPECT_EQ(post.isBookmarked, c.expected);
    }
}

TEST(HomeContentJsonTest, ACreatorFallsBackFieldByField)
{
    // The id arrives as text and is still read as a number, whereas the follower count of 3.5 is
    // refused and becomes 0.
    const HomeCreator creator =
        homeCreatorFromJson({{"id", "12"},
                             {"display_name", ""},
                             {"main_interests", Json::array({{{"name", "A"}},
                                                             {{"name", " "}},
                                                             "x",
                                                             {{"name", " B "}},
                                                             {{"name", "C"}},
                                                             {{"name", "D"}}})},
                             {"avatar_url", "   "},
                             {"follower_count", 3.5},
                             {"verified", false}});
    EXPECT_EQ(creator.id, 12);
    EXPECT_EQ(creator.name, QString()) << "an empty name stays empty";
    // Blank names and entries that are not objects are skipped before the limit of three applies,
    // so A, B and C are joined and D is cut off.
    EXPECT_EQ(creator.tag, q("A · B · C"));
    // A blank address counts as missing and gets the bundled picture, unlike the empty display
    // name above, which is kept.
    EXPECT_EQ(creator.avatarUrl, q("assets/images/optimized/figma/mine_avatar.webp"));
    EXPECT_EQ(creator.followerCount, 0) << "a fraction is no integer";
    EXPECT_TRUE(creator.verified) << "every creator from the service is verified";

    // With display_name absent rather than empty, the placeholder name applies.
    const HomeCreator bare = homeCreatorFromJson(Json::object());
    EXPECT_EQ(bare.name, q("未命名 UP 主"));
    EXPECT_EQ(bare.tag, QString());
    EXPECT_EQ(bare.intro, QString());
}

TEST(HomeContentJsonTest, APostReadsItsAuthorViewerAndTime)
{
    // The input mixes types on purpose: creator_id and like_count are numbers sent as text, and
    // the title is a number that must become text.
    const HomePost post = homePostFromJson(
        {{"id", 5},
         {"creator_id", "7"},
         {"title", 2024},
         {"content_preview", " 正文 "},
         {"cover_url", "  https://img/c.png "},
         {"author", {{"id", 70}, {"display_name", "小林"}, {"avatar_url", " https://img/a.png"}}},
         {"post_type", "personal"},
         {"published_at", "2026-03-10T19:58:30+08:00"},
         {"like_count", "12"},
         {"comment_count", 3},
         {"viewer", {{"is_liked", true}}}},
        kNow);
    HomePost expected;
    expected.id = 5;
    expected.creatorId = 7;
    expected.creatorName = q("小林");
    // 19:58:30 at +08:00 is 11:58:30 UTC, which is 90 seconds before kNow and so one whole minute.
    expected.joinedLabel = q("1分钟前");
    expected.title = q("2024");
    // The preview keeps its outer spaces, while the avatar and cover addresses are trimmed.
    expected.content = q(" 正文 ");
    expected.avatarUrl = q("https://img/a.png");
    expected.coverUrl = q("https://img/c.png");
    expected.authorId = 70;
    expected.postType = q("personal");
    // The time is stored as UTC text with milliseconds, not in the offset it was sent with.
    expected.publishedAt = q("2026-03-10T11:58:30.000Z");
    expected.likeCount = 12;
    expected.commentCount = 3;
    expected.isLiked = true;
    // Comparing whole records also checks the fields not set above, which must keep their
    // defaults.
    EXPECT_EQ(post, expected);

    // An author that is not an object is treated as absent, so the name and the avatar both take
    // their fallbacks.
    const HomePost bare = homePostFromJson({{"cover_url", "   "}, {"author", "x"}}, kNow);
    EXPECT_EQ(bare.creatorName, q("已注销用户"));
    EXPECT_EQ(bare.avatarUrl, q("assets/images/optimized/figma/mine_avatar.webp"));
    EXPECT_EQ(bare.coverUrl, QString()) << "no fallback for a cover";
    EXPECT_EQ(bare.postType, q("creator"));
    EXPECT_EQ(bare.publishedAt, std::nullopt);
    EXPECT_EQ(bare.joinedLabel, q("刚刚发布"));
    EXPECT_TRUE(bare.verified);
}

TEST(HomeContentJsonTest, TheUtcCompanionWinsOnlyWithAZone)
{
    // Both times are valid but differ, so the result shows which one was read. The companion is
    // exactly 24 hours before kNow and gives one day; published_at would have given nine.
    const HomePost zoned = homePostFromJson(
        {{"published_at", "2026-03-01T00:00:00Z"}, {"published_at_utc", "2026-03-09T12:00:00Z"}},
        kNow);
    EXPECT_EQ(zoned.publishedAt, q("2026-03-09T12:00:00.000Z"));
    EXPECT_EQ(zoned.joinedLabel, q("1天前"));

    // Without the trailing Z the companion names no definite instant, so published_at is used
    // instead.
    const HomePost zoneless = homePostFromJson(
        {{"published_at", "2026-03-01T00:00:00Z"}, {"published_at_utc", "2026-03-09T12:00:00"}},
        kNow);
    EXPECT_EQ(zoneless.publishedAt, q("2026-03-01T00:00:00.000Z"));
}

TEST(HomeContentJsonTest, TheJoinedLabelCountsWholeUnitsAgo)
{
    struct Case
    {
        const char *what;
        std::optional<QString> publishedAt;
        const char *expected;
    };
    // The cases sit on both sides of each unit change: 59 s is still "just now", 3599 s is 59
    // minutes, 3600 s is 1 hour, and 86399 s is 23 hours. Units are rounded down, and 400 days
    // stays in days because no larger unit exists.
    for (const Case &c : {
             // No time, unreadable text and a time in the future all give the same label as a
             // fresh post.
             Case{"none", std::nullopt, "刚刚发布"},
             Case{"unparsable", q("昨天"), "刚刚发布"},
             Case{"59 s", isoBefore(59), "刚刚发布"},
             Case{"future", isoBefore(-3600), "刚刚发布"},
             Case{"90 s", isoBefore(90), "1分钟前"},
             Case{"59 min", isoBefore(59 * 60 + 59), "59分钟前"},
             Case{"60 min", isoBefore(3600), "1小时前"},
             Case{"23 h 59", isoBefore(86399), "23小时前"},
             Case{"25 h", isoBefore(25 * 3600), "1天前"},
             Case{"400 d", isoBefore(400 * 86400), "400天前"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(homeJoinedLabel(c.publishedAt, kNow), q(c.expected));
    }
}

TEST(HomeContentJsonTest, BannersKeepTheirTargetsAsSent)
{
    // Only the blank cover is replaced here; the target type and value must come through
    // untouched, spaces included.
    const HomeBanner banner = homeBannerFromJson({{"id", 3},
                                                  {"title", "活动"},
                                                  {"cover_url", " "},
                                                  {"target_type", ""},
                                                  {"target_value", " https://x "},
                                                  {"creator_id", "0"},
                                                  {"activity_id", "a1"}});
    EXPECT_EQ(banner.id, 3);
    EXPECT_EQ(banner.imageUrl, q("assets/images/optimized/figma/home_banner.webp"));
    EXPECT_EQ(banner.targetType, QString()) << "an empty type is still a type";
    EXPECT_EQ(banner.targetUrl, q(" https://x "));
    // Zero sent as text is kept as a real 0, distinct from the absent value checked on the bare
    // banner below.
    EXPECT_EQ(banner.creatorId, 0);
    // Text that is not a number leaves the id unset rather than turning it into 0.
    EXPECT_EQ(banner.activityId, std::nullopt);

    const HomeBanner bare = homeBannerFromJson(Json::object());
    EXPECT_EQ(bare.targetType, std::nullopt);
    EXPECT_EQ(bare.targetUrl, std::nullopt);
    EXPECT_EQ(bare.creatorId, std::nullopt);
    EXPECT_EQ(bare.title, QString());
}

TEST(HomeContentJsonTest, ListsKeepOnlyObjectsInOrder)
{
    // The stray 2 and the null are skipped without failing the list, so the banner with id 3 moves
    // up to index 1.
    const HomeContent content =
        homeContentFromJson({{"banners", Json::array({{{"id", 1}}, 2, {{"id", 3}}})},
                             {"category_operations", {{"id", 9}}},
                             {"featured_creators", Json::array({{{"id", 4}}, nullptr})},
                             {"new_creator_posts", Json::array({{{"id", 6}}, {{"id", 5}}})}},
                            kNow);
    ASSERT_EQ(content.banners.size(), 2);
    EXPECT_EQ(content.banners[1].id, 3);
    EXPECT_TRUE(content.categoryOperations.isEmpty()) << "an object is no list";
    ASSERT_EQ(content.featuredCreators.size(), 1);
    ASSERT_EQ(content.newCreatorPosts.size(), 2);
    // Post 6 stays ahead of post 5: the order is as sent, not by id.
    EXPECT_EQ(content.newCreatorPosts[0].id, 6);
    EXPECT_EQ(HomeContent::empty(), HomeContent{});
    // The empty content lacks even the recommend category, unlike content decoded from an empty
    // object.
    EXPECT_TRUE(HomeContent::empty().categories.isEmpty());
}

TEST(HomeContentJsonTest, TheInteractionPostCarriesWhatTheOverlayTracks)
{
    // Fields are filled with distinct values where their types allow, so that a mix-up such as
    // creatorId 7 for authorId 70 shows in the result.
    HomePost post;
    post.id = 5;
    post.creatorId = 7;
    post.creatorName = q("小林");
    post.title = q("标题");
    post.content = q("摘要");
    post.avatarUrl = q("https://img/a.png");
    post.coverUrl = q("https://img/c.png");
    post.isFollowing = true;
    post.authorId = 70;
    post.postType = q("creator");
    post.publishedAt = q("2026-03-10T11:58:30.000Z");
    post.likeCount = 12;
    post.commentCount = 3;
    post.isLiked = true;
    post.isBookmarked = true;

    const FeedPost feed = interactionPost(post);
    EXPECT_EQ(feed.id, 5);
    EXPECT_EQ(feed.postType, q("creator"));
    EXPECT_EQ(feed.creatorId, 7);
    EXPECT_EQ(feed.author.id, 70);
    EXPECT_EQ(feed.author.displayName, q("小林"));
    EXPECT_EQ(feed.author.avatarUrl, q("https://img/a.png"));
    EXPECT_EQ(feed.title, q("标题"));
    EXPECT_EQ(feed.contentPreview, q("摘要"));
    EXPECT_EQ(feed.coverUrl, q("https://img/c.png"));
    // The home post holds its time as text and the feed post holds a parsed one, so the text is
    // parsed here for the comparison.
    EXPECT_EQ(feed.publishedAt, IsoDateTime::parse(*post.publishedAt));
    EXPECT_EQ(feed.likeCount, 12);
    EXPECT_EQ(feed.commentCount, 3);
    EXPECT_TRUE(feed.isLiked);
    EXPECT_TRUE(feed.isBookmarked);
    EXPECT_TRUE(feed.isFollowing);

    post.publishedAt.reset();
    EXPECT_EQ(interactionPost(post).publishedAt, std::nullopt);
}

TEST(HomeContentJsonTest, EqualRecordsHashAlike)
{
    const Json data = {{"categories", Json::array({{{"code", "food"}}})},
                       {"new_creator_posts", Json::array({{{"id", 6}}})}};
    // Both states are decoded separately from the same data, so equality has to come from the
    // values.
    const HomeViewState a{homeContentFromJson(data, kNow), 1, 0};
    HomeViewState b{homeContentFromJson(data, kNow), 1, 0};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.content.newCreatorPosts[0].isLiked = true;
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; this pins that a like flag deep inside the
    // content reaches the hash of the whole state.
    EXPECT_NE(qHash(a), qHash(b));
}

} // namespace
