/*
 * Checks how comments are decoded together with their nested replies, how copyWith replaces chosen
 * fields, and how a comment context exposes its root and target comments. Each row of the decode
 * table edits a default CommentItem into the expected result and compares whole objects, so a
 * field that changes unexpectedly fails as well. Mistyped fields fall back to defaults, but a
 * replies value that is neither null nor a list throws. That exception must travel out of nested
 * comments and out of the CursorPage that decodes them.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/comment_context.h"
#include "app/models/post/comment_item.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

struct CommentCase
{
    const char *what;
    Json data;
    // Receives a default item and applies the differences the JSON should cause; an empty body
    // means the JSON must decode to the default.
    std::function<void(CommentItem &)> expect;
};

TEST(CommentItem, DecodesEveryFieldLeniently)
{
    // For likes, the viewer object is asked first: its false beats a top-level true. The top-level
    // flag counts once viewer lacks the key, and there the text "1" reads as true.
    const std::vector<CommentCase> cases = {
        {"an empty object is a deleted-looking text but not deleted", Json::object(),
         [](CommentItem &) {}},
        {"counts and ids",
         {{"id", "31"},
          {"like_count", 2},
          {"reply_count", "4"},
          {"parent_id", 30},
          {"reply_to_comment_id", "x"},
          {"content", "好"}},
         [](CommentItem &c) {
             // Numeric text is read as a number. The reply_to_comment_id "x" cannot be read, so
             // that field is not set here and must stay at its default.
             c.id = 31;
             c.likeCount = 2;
             c.replyCount = 4;
             c.parentId = 30;
             c.content = q("好");
         }},
        {"the viewer's like wins over the top-level one",
         {{"viewer", {{"is_liked", false}}}, {"is_liked", true}},
         [](CommentItem &) {}},
        {"the top-level like when viewer has none",
         {{"viewer", Json::object()}, {"is_liked", "1"}},
         [](CommentItem &c) { c.isLiked = true; }},
        {"status deleted", {{"status", "deleted"}}, [](CommentItem &c) { c.isDeleted = true; }},
        {"deleted flag", {{"is_deleted", 1}}, [](CommentItem &c) { c.isDeleted = true; }},
        {"a hidden comment is deleted whatever its status",
         {{"presentation_state", "temporarily_hidden"}, {"status", "normal"}},
         [](CommentItem &c) {
             // The presentation state outranks the status: this comment counts as deleted although
             // its status is "normal". In the next row "published" keeps the comment shown with
             // the status "Deleted".
             c.isDeleted = true;
             c.presentationState = q("temporarily_hidden");
         }},
        {"published is shown even with an odd status",
         {{"presentation_state", "published"}, {"status", "Deleted"}},
         [](CommentItem &c) { c.presentationState = q("published"); }},
        {"a null presentation is none", {{"presentation_state", nullptr}}, [](CommentItem &) {}},
        {"a reply to a reply names whom it answers",
         {{"reply_to_author", {{"id", 5}, {"nickname", "小林"}}}, {"reply_to_comment_id", 40}},
         [](CommentItem &c) {
             // The initializers are positional: id, display name, avatar URL and deleted flag. The
             // nickname fills the display name because the JSON holds no display_name.
             c.replyToAuthor = FeedAuthor{5, q("小林"), QString(), false};
             c.replyToCommentId = 40;
         }},
        {"a reply-to author that is no object is none",
         {{"reply_to_author", "小林"}},
         [](CommentItem &) {}},
        {"embedded replies with their cursor",
         {{"replies", Json::array({{{"id", 2}}, "x", {{"id", 3}}})},
          {"replies_next_cursor", ""},
          {"replies_has_more", true}},
         [](CommentItem &c) {
             // The text "x" between the two objects is dropped without failing the list, and the
             // order of the rest is kept. The empty cursor text counts as no cursor, so it is not
             // set here even though more replies are announced.
             CommentItem two, three;
             two.id = 2;
             three.id = 3;
             c.replies = {two, three};
             c.repliesHasMore = true;
         }},
        {"null replies are none",
         {{"replies", nullptr}, {"replies_next_cursor", "r2"}},
         [](CommentItem &c) { c.repliesNextCursor = q("r2"); }},
    };
    for (const CommentCase &c : cases) {
        SCOPED_TRACE(c.what);
        CommentItem expected;
        c.expect(expected);
        EXPECT_EQ(CommentItem::fromJson(c.data), expected);
    }
}

TEST(CommentItem, RepliesThatAreNoListFailTheWholePage)
{
    // The object matters most here, because nlohmann::json lets a loop run over an object's values
    // as it does over a list. Without a type check it could pass for a list of replies.
    for (const Json &replies : {Json{{"id", 2}}, Json("2"), Json(0)}) {
        SCOPED_TRACE(replies.dump());
        // The first comment is valid and the second carries the bad replies. Skipping broken items
        // would return a page of one comment, where the test demands an exception.
        const Json page = {
            {"items", Json::array({{{"id", 1}}, {{"id", 2}, {"replies", replies}}})}};
        EXPECT_THROW(CursorPage<CommentItem>::fromJson(page, &CommentItem::fromJson),
                     FormatException);
    }
    // Deep in a thread too.
    const Json nested = {{"replies", Json::array({{{"replies", "x"}}})}};
    // The bad value sits one level down, in a reply's own replies. A reply that is no object is
    // dropped, but an object with malformed replies must fail its parent too.
    EXPECT_THROW(CommentItem::fromJson(nested), FormatException);
}

TEST(CommentItem, CopyWithKeepsOrClearsTheRepliesCursor)
{
    const CommentItem comment = CommentItem::fromJson({{"id", 1},
                                                       {"content", "c"},
                                                       {"like_count", 3},
                                                       {"reply_count", 5},
                                                       {"replies_next_cursor", "r1"},
                                                       {"replies_has_more", true}});
    EXPECT_EQ(comment.copyWith({}), comment);
    EXPECT_EQ(comment.copyWith({.likeCount = 4}).repliesNextCursor, q("r1"));
    // The cursor argument has three outcomes: left out it keeps "r1", an empty optional clears it,
    // and a text replaces it. Merging the first two would make it impossible to mark the last page
    // of replies as reached.
    EXPECT_EQ(comment.copyWith({.repliesNextCursor = std::optional<QString>()}).repliesNextCursor,
              std::nullopt);

    CommentItem reply;
    reply.id = 9;
    // Starting from a copy means id, content and everything else not assigned below must survive
    // copyWith. Changing repliesHasMore from true to false also shows that an explicit false is
    // not taken for a field left out.
    CommentItem expected = comment;
    expected.isLiked = true;
    expected.likeCount = 4;
    expected.replies = {reply};
    expected.repliesHasMore = false;
    expected.repliesNextCursor = q("r2");
    expected.replyCount = 6;
    // Designated initializers must follow the order in which the members are declared, so
    // reordering the argument struct breaks this call at compile time.
    EXPECT_EQ(comment.copyWith({.isLiked = true,
                                .likeCount = 4,
                                .replies = QList<CommentItem>{reply},
                                .repliesHasMore = false,
                                .repliesNextCursor = q("r2"),
                                .replyCount = 6}),
              expected);
}

TEST(CommentContext, CommentsAreReadOnlyWhenAvailable)
{
    const Json root = {{"id", 1}};
    const Json target = {{"id", 2}, {"parent_id", 1}};
    struct Case
    {
        const char *what;
        Json data;
        bool available;
        std::optional<qint64> rootId;
        std::optional<qint64> targetId;
    };
    // The number 1 makes a context available, but the text "true" does not. When it is not
    // available, both comments are withheld even if the JSON contains them. When it is, each is
    // read on its own, so a malformed root leaves the target in place.
    for (const Case &c : {
             Case{"available",
                  {{"available", true}, {"root_comment", root}, {"target_comment", target}},
                  true,
                  1,
                  2},
             Case{"not available",
                  {{"available", false},
                   {"reason", "deleted"},
                   {"root_comment", root},
                   {"target_comment", target}},
                  false,
                  std::nullopt,
                  std::nullopt},
             Case{"available as text true is not",
                  {{"available", "true"}, {"root_comment", root}},
                  false,
                  std::nullopt,
                  std::nullopt},
             Case{"a comment that is no object is none",
                  {{"available", 1}, {"root_comment", "1"}, {"target_comment", target}},
                  true,
                  std::nullopt,
                  2},
         }) {
        SCOPED_TRACE(c.what);
        const CommentContext context = CommentContext::fromJson(c.data);
        EXPECT_EQ(context.available, c.available);
        // Comparing optional ids lets one expectation cover both a missing comment and a wrong
        // one, without dereferencing an empty optional.
        EXPECT_EQ(context.rootComment ? std::optional(context.rootComment->id) : std::nullopt,
                  c.rootId);
        EXPECT_EQ(context.targetComment ? std::optional(context.targetComment->id) : std::nullopt,
                  c.targetId);
    }
}

} // namespace
