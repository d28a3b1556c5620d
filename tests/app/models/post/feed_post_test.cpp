/*
 * Checks decoding of post authors, whole feed posts and the cursor pages that carry them, plus
 * copyWith on a post. Each row of the post table starts from a default FeedPost, applies its
 * expected differences and compares complete objects, so unrelated fields are covered too.
 * CursorPage reads the envelope and hands each item to FeedPost::fromJson. Bad values are expected
 * to fall back or be dropped; no test here expects an exception.
 */
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(FeedAuthor, NamesFallBackOnlyWhenTheDisplayNameHoldsNothing)
{
    struct Case
    {
        const char *what;
        Json data;
        QString name;
    };
    // Presence decides, not content: a null or absent display name gives way to the nickname and
    // then to the fixed placeholder, but an empty text stops the search and stays empty.
    for (const Case &c : {
             Case{"display name", {{"display_name", "阿岚"}, {"nickname", "岚"}}, q("阿岚")},
             Case{"null display name", {{"display_name", nullptr}, {"nickname", "岚"}}, q("岚")},
             Case{"empty display name stays empty",
                  {{"display_name", ""}, {"nickname", "岚"}},
                  QString()},
             Case{"both absent", Json::object(), q("已注销用户")},
             Case{"both null", {{"display_name", nullptr}, {"nickname", nullptr}}, q("已注销用户")},
             Case{"a number reads as its text", {{"display_name", 7}}, q("7")},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FeedAuthor::fromJson(c.data).displayName, c.name);
    }
    // With neither name given, the placeholder appears next to a real id. The blanks around the
    // avatar URL must be trimmed off, and the number 1 counts as a true flag.
    const FeedAuthor author = FeedAuthor::fromJson(
        {{"id", "12"}, {"avatar_url", " https://a/b.png "}, {"is_deleted_user", 1}});
    EXPECT_EQ(author, (FeedAuthor{12, q("已注销用户"), q("https://a/b.png"), true}));
}

// A post decoded from `data`, against the default post with `expect` applied.
struct PostCase
{
    const char *what;
    Json data;
    std::function<void(FeedPost &)> expect;
};

TEST(FeedPost, DecodesEveryFieldLeniently)
{
    // Only the second entry yields a URL. The first holds nothing but blanks, the third is no
    // object, and the second skips its null display_url and takes url, trimmed, ahead of
    // asset_url.
    const Json threeAssets = Json::array({
        {{"display_url", "  "}},
        {{"display_url", nullptr}, {"url", " https://img/2.jpg "}, {"asset_url", "x"}},
        7,
    });
    // Flags read true, 1 and "1" as on, but the text "true" leaves showLocation at its default.
    // Blank text is handled per field: a blank cover gives way to the next candidate, while a
    // blank location is kept.
    const std::vector<PostCase> cases = {
        {"an empty object is the default post", Json::object(), [](FeedPost &) {}},
        {"counts as numeric text",
         {{"like_count", "12"}, {"view_count", " 0x10 "}, {"comment_count", "-3"}},
         [](FeedPost &p) {
             // Text counts are trimmed and honour a 0x prefix, so " 0x10 " is 16, and negative
             // values are not clamped. In the next row 12.0 reads 0: a fractional JSON number is
             // refused even when its value is whole.
             p.likeCount = 12;
             p.viewCount = 16;
             p.commentCount = -3;
         }},
        {"fractional and wordy counts read 0",
         {{"like_count", 12.0}, {"view_count", "x"}, {"asset_count", 2.5}},
         [](FeedPost &) {}},
        {"one usable asset of three",
         {{"assets", threeAssets}},
         [](FeedPost &p) { p.assetUrls = {q("https://img/2.jpg")}; }},
        {"assets that are no list",
         {{"assets", {{"url", "https://img/1.jpg"}}}},
         [](FeedPost &) {}},
        {"the display cover wins unless blank",
         {{"cover_display_url", " "}, {"cover_url", "https://img/c.jpg"}},
         [](FeedPost &p) { p.coverUrl = q("https://img/c.jpg"); }},
        {"invalid topics dropped in order",
         {{"topics", Json::array({{{"id", 3}, {"name", "旅行"}},
                                  {{"id", 0}, {"name", "零"}},
                                  {{"id", 4}},
                                  "5",
                                  {{"id", "9"}, {"name", "美食"}, {"sort_order", 1}}})}},
         [](FeedPost &p) {
             // A topic needs a non-zero id and a name. Id 0, the nameless 4 and the bare "5" fall
             // out, the text id "9" is accepted, and the survivors keep their list order.
             p.topics = {{3, q("旅行")}, {9, q("美食")}};
         }},
        {"a community given as text is an unnamed community",
         {{"community", "城市"}},
         [](FeedPost &p) { p.community = FeedCommunity{}; }},
        {"a community object",
         {{"community", {{"id", 8}, {"name", "摄影"}}}},
         [](FeedPost &p) {
             // Text in place of the object, as in the row before, still gives a community with
             // default fields. Only null or a missing key means the post has none.
             p.community = FeedCommunity{8, q("摄影")};
         }},
        {"a null community is none", {{"community", nullptr}}, [](FeedPost &) {}},
        {"like and bookmark flags live in viewer",
         {{"viewer", {{"is_liked", true}, {"is_bookmarked", "1"}, {"is_following", true}}}},
         [](FeedPost &p) {
             // Each flag has a single home. The is_following inside viewer is ignored here, as is
             // the top-level is_liked in the next row. Comments differ: CommentItem does fall back
             // to a top-level like.
             p.isLiked = true;
             p.isBookmarked = true;
         }},
        {"the follow flag lives at the top",
         {{"is_liked", true}, {"is_following", 1}},
         [](FeedPost &p) { p.isFollowing = true; }},
        {"location text keeps blanks, empty is none",
         {{"location_text", "  "}, {"show_location", "true"}},
         [](FeedPost &p) { p.locationText = q("  "); }},
        {"empty location",
         {{"location_text", ""}, {"show_location", 1}},
         [](FeedPost &p) { p.showLocation = true; }},
        {"texts and type",
         {{"id", 5},
          {"post_type", "creator"},
          {"title", "标题"},
          {"content_preview", 3},
          {"content", nullptr},
          {"creator_id", "21"}},
         [](FeedPost &p) {
             // The numeric preview 3 becomes the text "3", and the null content leaves that field
             // at its default, so it is not listed.
             p.id = 5;
             p.postType = q("creator");
             p.title = q("标题");
             p.contentPreview = q("3");
             p.creatorId = 21;
         }},
        {"a mistyped creator id is none", {{"creator_id", "abc"}}, [](FeedPost &) {}},
        {"a missing author is the cancelled account", {{"author", "x"}}, [](FeedPost &) {}},
        {"published time",
         {{"published_at", "2025-03-01T12:00:00Z"}},
         [](FeedPost &p) {
             // Derived from the same timestamp instead of a fixed local hour, so the case holds in
             // whatever time zone the tests run.
             p.publishedAt =
                 QDateTime::fromString(q("2025-03-01T12:00:00Z"), Qt::ISODate).toLocalTime();
         }},
    };
    for (const PostCase &c : cases) {
        SCOPED_TRACE(c.what);
        FeedPost expected;
        c.expect(expected);
        EXPECT_EQ(FeedPost::fromJson(c.data), expected);
    }
    // A default post already carries the placeholder author, which is why the row with the author
    // "x" needs no change to its expected post.
    EXPECT_EQ(FeedPost{}.author, (FeedAuthor{0, q("已注销用户"), QString(), false}));
}

TEST(FeedPost, CopyWithReplacesOnlyTheInteractionFields)
{
    // The post starts out liked and with non-zero counts, so setting false and 0 below shows that
    // copyWith tells an explicit false or zero from an argument left out.
    const FeedPost post = FeedPost::fromJson({{"id", 1},
                                              {"title", "t"},
                                              {"like_count", 4},
                                              {"comment_count", 2},
                                              {"viewer", {{"is_liked", true}}},
                                              {"community", {{"id", 3}}}});
    EXPECT_EQ(post.copyWith({}), post);

    FeedPost expected = post;
    expected.likeCount = 9;
    expected.commentCount = 0;
    expected.isLiked = false;
    expected.isBookmarked = true;
    expected.isFollowing = true;
    EXPECT_EQ(post.copyWith({.likeCount = 9,
                             .commentCount = 0,
                             .isLiked = false,
                             .isBookmarked = true,
                             .isFollowing = true}),
              expected);
    EXPECT_EQ(post.copyWith({.isBookmarked = true}).likeCount, 4);
}

TEST(FeedPost, PagesOfPostsReadEitherEnvelopeSpelling)
{
    const Json post = {{"id", 1}};
    const auto decode = [](const Json &data) {
        return CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson);
    };
    // The two envelopes differ in value types as well as key names: "1" against 1 for the more
    // flag, and 3 against "3" for the comment count.
    const auto snake = decode({{"items", Json::array({post})},
                               {"next_cursor", "c2"},
                               {"has_more", "1"},
                               {"comment_count", 3}});
    const auto camel = decode({{"list", Json::array({post})},
                               {"nextCursor", "c2"},
                               {"hasMore", 1},
                               {"commentCount", "3"}});
    // Equality alone would also hold if both spellings were ignored and gave empty pages, so the
    // actual values are checked afterwards.
    EXPECT_EQ(snake, camel);
    EXPECT_EQ(snake.items.size(), 1);
    EXPECT_EQ(snake.nextCursor, q("c2"));
    EXPECT_TRUE(snake.hasMore);
    EXPECT_EQ(snake.commentCount, 3);

    // An items value of the wrong type is still the one chosen: it gives an empty page and does
    // not fall back to list. Only null or absent items let list be read, as the check with null
    // below shows.
    const auto odd = decode({{"items", {{"id", 1}}},
                             {"list", Json::array({post})},
                             {"next_cursor", ""},
                             {"has_more", "true"}});
    EXPECT_TRUE(odd.items.isEmpty());
    EXPECT_EQ(odd.nextCursor, std::nullopt);
    EXPECT_FALSE(odd.hasMore);
    EXPECT_EQ(decode({{"items", nullptr}, {"list", Json::array({post})}}).items.size(), 1);
    // A cursor of blanks is passed on untouched; only the empty text counts as no cursor.
    EXPECT_EQ(decode({{"next_cursor", "  "}}).nextCursor, q("  "));
}

} // namespace
