/*
 * Checks the images of a post, decoded either from a media answer by PostMediaSet::fromJson or
 * from the post itself by fromPostJson. Unlike the feed models, the set decoder is strict: an
 * unknown state, a bad or repeated asset id, contradictory counts or an unusable post id throws
 * FormatException. The builders image and availableSet produce the JSON, and failureOf turns a
 * decode into either its error text or nothing, so that one table can hold failures and successes.
 * URL fields stay lenient and fall back from one candidate to the next.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/post/post_media.h"

#include <gtest/gtest.h>
#include <optional>

using namespace orvat;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

Json image(const char *assetId)
{
    return {{"asset_id", assetId}, {"thumbnail_url", std::string("https://img/t/") + assetId}};
}

// All three parameters are Json, not int or bool, so that cases can pass null, a text or a number
// where another type belongs. The post id is always 7 unless a test overwrites it.
Json availableSet(Json images, Json total, Json complete)
{
    return {{"post_id", 7},
            {"state", "available"},
            {"image_total", std::move(total)},
            {"complete", std::move(complete)},
            {"images", std::move(images)}};
}

// The message the decode fails with; nothing when it succeeds.
std::optional<QString> failureOf(const Json &data)
{
    // The decoded set is discarded, as only the outcome matters. Other exception types are not
    // caught, so they fail the test instead of passing for a validation error.
    try {
        PostMediaSet::fromJson(data);
    } catch (const FormatException &e) {
        return e.message();
    }
    return std::nullopt;
}

TEST(PostMedia, UrlsTakeTheFirstNonBlankCandidateAndTheGettersFallBackInTheirOrder)
{
    // The blank thumbnail_url is skipped, so the thumbnail comes from display_url, trimmed. The
    // null preview_url gives way to url, not to display_url.
    const PostMedia full = PostMedia::fromJson({{"asset_id", 12},
                                                {"thumbnail_url", "  "},
                                                {"display_url", " https://img/d "},
                                                {"preview_url", nullptr},
                                                {"url", "https://img/u"},
                                                {"download_url", "https://img/dl"}});
    EXPECT_EQ(full.assetId, q("12")) << "an id is read in its text form";
    EXPECT_EQ(full.thumbnailUrl, q("https://img/d"));
    EXPECT_EQ(full.previewUrl, q("https://img/u"));
    EXPECT_EQ(full.downloadUrl, q("https://img/dl"));
    EXPECT_EQ(full.displayUrl(), q("https://img/d"));
    EXPECT_EQ(full.previewDisplayUrl(), q("https://img/u"));

    struct Case
    {
        const char *what;
        PostMedia media;
        QString display;
        QString preview;
    };
    // The media values are positional: asset id, thumbnail, preview, download. With T and P both
    // present, displayUrl picks T and previewDisplayUrl picks P. Each getter accepts the other's
    // URL before the download, and returns an empty text when there is none.
    for (const Case &c : {
             Case{"only a download", {q("a"), {}, {}, q("D")}, q("D"), q("D")},
             Case{"only a thumbnail", {q("a"), q("T"), {}, {}}, q("T"), q("T")},
             Case{"thumbnail and preview", {q("a"), q("T"), q("P"), {}}, q("T"), q("P")},
             Case{"nothing", {q("a"), {}, {}, {}}, QString(), QString()},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.media.displayUrl(), c.display);
        EXPECT_EQ(c.media.previewDisplayUrl(), c.preview);
    }
}

TEST(PostMediaSet, AValidAnswerDecodesInServerOrder)
{
    // The ids arrive as b, a, c, so sorting them would be noticed. Three images against a total of
    // 12 is valid because the set does not claim to be complete.
    const PostMediaSet set = PostMediaSet::fromJson(
        availableSet({image("b"), image("a"), image("c")}, "12", false));
    EXPECT_EQ(set.postId, 7);
    EXPECT_TRUE(set.available);
    EXPECT_EQ(set.imageTotal, 12) << "an integer text counts";
    EXPECT_FALSE(set.complete);
    ASSERT_EQ(set.images.size(), 3);
    EXPECT_EQ(set.images[0].assetId, q("b"));
    EXPECT_EQ(set.images[2].thumbnailUrl, q("https://img/t/c"));

    const PostMediaSet hidden =
        PostMediaSet::fromJson({{"post_id", "8"}, {"state", "unavailable"}});
    EXPECT_EQ(hidden, (PostMediaSet{8, false, std::nullopt, false, {}}))
        << "an unavailable set needs no total";
}

TEST(PostMediaSet, TheStrictChecksFailWithTheirTexts)
{
    struct Case
    {
        const char *what;
        Json data;
        std::optional<QString> failure;
    };
    const QString state = q("未知图片状态");
    const QString identity = q("图片身份无效");
    const QString count = q("图片数量无效");
    // As an available set this would fail twice over, with a total of 1 for two images and a false
    // claim to be complete. It must decode because unavailable sets skip the count checks.
    Json unavailableWithJunk = {{"post_id", 7}, {"state", "unavailable"}, {"image_total", 1},
                                {"complete", true}, {"images", {image("a"), image("b")}}};
    // The total must be an integer no smaller than the number of images, and equal to it when
    // complete is true. So 2 for three images fails, and so does one image of 2 marked complete.
    // With complete given as the number 1 the same set passes, since only a real boolean makes the
    // claim. Asset ids are checked in every state, even unavailable.
    for (const Case &c : {
             Case{"state missing", {{"post_id", 7}}, state},
             Case{"state in other case", {{"post_id", 7}, {"state", "Available"}}, state},
             Case{"state not text", {{"post_id", 7}, {"state", true}}, state},
             Case{"empty asset id", availableSet({image("a"), image("")}, 2, true), identity},
             Case{"blank asset id", availableSet({image(" ")}, 1, true), identity},
             Case{"asset id absent",
                  availableSet({image("a"), {{"thumbnail_url", "https://x"}}}, 2, true), identity},
             Case{"repeated asset id", availableSet({image("a"), image("a")}, 2, true), identity},
             Case{"repeated in an unavailable set",
                  {{"post_id", 7}, {"state", "unavailable"}, {"images", {image("a"), image("a")}}},
                  identity},
             Case{"total below the images",
                  availableSet({image("a"), image("b"), image("c")}, 2, false), count},
             Case{"total missing", availableSet({image("a")}, nullptr, false), count},
             Case{"total not an integer", availableSet({image("a")}, "2.0", false), count},
             Case{"complete but more in total", availableSet({image("a")}, 2, true), count},
             Case{"complete as 1 is not complete", availableSet({image("a")}, 2, 1), std::nullopt},
             Case{"an unavailable set skips the counts", unavailableWithJunk, std::nullopt},
             Case{"no images, none in total", availableSet(nullptr, 0, true), std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.data), c.failure);
    }

    // Earlier cases accept the id as an integer and as the text "8", so these values mark the
    // limit: null, wordy text, a fraction and an object. Only the exception type is checked, not
    // its message.
    for (const Json &postId : {Json(nullptr), Json("x"), Json(7.5), Json::object()}) {
        SCOPED_TRACE(postId.dump());
        Json data = availableSet({image("a")}, 1, true);
        data["post_id"] = postId;
        EXPECT_THROW(PostMediaSet::fromJson(data), FormatException)
            << "a set that names no post cannot be matched to a request";
    }
    // Null images mean an empty set, but a text in their place is an error.
    Json notAList = availableSet({}, 0, true);
    notAList["images"] = "a,b";
    EXPECT_THROW(PostMediaSet::fromJson(notAList), FormatException);
    // The braces make a list with the single text "a". Such an entry fails the whole set, whereas
    // FeedPost drops a non-object asset and carries on.
    Json notAnObject = availableSet({"a"}, 1, true);
    EXPECT_THROW(PostMediaSet::fromJson(notAnObject), FormatException);
}

TEST(PostMediaSet, TheSetReadOffAPostCountsItsAssets)
{
    const Json assets = {{{"asset_id", "a"}, {"display_url", "https://img/a"}, {"url", "https://img/A"}},
                         {{"asset_id", "b"}, {"display_url", "https://img/b"}}};
    struct Case
    {
        const char *what;
        Json count;
        std::optional<int> total;
        bool complete;
    };
    // The asset count becomes the total, and the set is complete when it matches the assets
    // listed: 12 against 2 is incomplete, 2 against 2 is complete. Without a count, the number of
    // listed assets is used, so the set passes as complete.
    for (const Case &c : {
             Case{"count above the listed", 12, 12, false},
             Case{"count equal", 2, 2, true},
             Case{"count absent", nullptr, 2, true},
             Case{"count as text", "2", 2, true},
         }) {
        SCOPED_TRACE(c.what);
        Json post = {{"id", 99}, {"assets", assets}};
        // Null in the table means the key is left out altogether, so the decoder meets a missing
        // count and not a null one.
        if (!c.count.is_null())
            post["asset_count"] = c.count;
        // The post itself says 99, so reading the id from the JSON instead of the argument fails
        // the next expectation.
        const PostMediaSet set = PostMediaSet::fromPostJson(5, post);
        EXPECT_EQ(set.postId, 5) << "the set belongs to the post asked for";
        EXPECT_TRUE(set.available);
        EXPECT_EQ(set.imageTotal, c.total);
        EXPECT_EQ(set.complete, c.complete);
        ASSERT_EQ(set.images.size(), 2);
        EXPECT_EQ(set.images[0].displayUrl(), q("https://img/a"));
        EXPECT_EQ(set.images[0].downloadUrl, q("https://img/A"));
    }
    // A post without assets gives an available, complete set with a total of 0, unlike an
    // unavailable answer, which has no total at all.
    EXPECT_EQ(PostMediaSet::fromPostJson(5, Json::object()),
              (PostMediaSet{5, true, 0, true, {}}));

    // The assets have no URLs, so the ids alone must trigger the failure. A try block is used
    // because EXPECT_THROW does not check the message; without ADD_FAILURE, a decode that
    // succeeded would pass unnoticed.
    Json twice = {{"assets", {{{"asset_id", "a"}}, {{"asset_id", "a"}}}}};
    try {
        PostMediaSet::fromPostJson(5, twice);
        ADD_FAILURE() << "a repeated asset id was accepted";
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), q("图片身份无效"));
    }
}

} // namespace
