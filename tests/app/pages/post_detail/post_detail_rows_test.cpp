/*
 * Checks postDetailRows(), which turns a post, its thread and the paging flags into the flat list
 * of rows that the page shows. It needs no widgets or server: each test changes the input made by
 * loaded() and compares the kinds, order or fields of the rows that come back. The expected lists
 * and indexes follow from that one input, so a change to loaded() reaches nearly all of them.
 */
#include "app/pages/post_detail/post_detail_rows.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using Kind = PostDetailRow::Kind;
using Footer = PostDetailRow::Footer;

// replyCount is given apart from the replies, so a test can describe a root whose total differs
// from the replies it holds.
CommentItem item(qint64 id, QList<CommentItem> replies = {}, qint64 replyCount = 0,
                 bool hasMore = false)
{
    CommentItem comment;
    comment.id = id;
    comment.replies = std::move(replies);
    comment.replyCount = replyCount;
    comment.repliesHasMore = hasMore;
    return comment;
}

// The commentCount of 9 differs from the five comments held here, so a header that counted its
// rows instead of reading the post would be noticed.
PostDetailRowsInput loaded()
{
    PostDetailRowsInput in;
    FeedPost post;
    post.id = 7;
    post.commentCount = 9;
    in.post = post;
    // Root 1 previews two of its three replies; root 5 has none.
    in.comments = {item(1, {item(2), item(3), item(4)}, 3), item(5)};
    return in;
}

// Reduces rows to their kinds, so that a whole layout is compared in one step and a failure prints
// both sequences.
std::vector<Kind> kindsOf(const std::vector<PostDetailRow> &rows)
{
    std::vector<Kind> out;
    for (const PostDetailRow &row : rows)
        out.push_back(row.kind);
    return out;
}

TEST(PostDetailRows, ALoadedPostListsItsPartsThenTheThreadInOrder)
{
    const std::vector<PostDetailRow> rows = postDetailRows(loaded());
    // Root 1 is row 4, its previewed replies 2 and 3 are rows 5 and 6, and its thread action is
    // row 7. Root 5 follows at 8 with no action row, as it has no replies.
    EXPECT_EQ(kindsOf(rows),
              (std::vector<Kind>{Kind::body, Kind::media, Kind::actions, Kind::commentHeader,
                                 Kind::comment, Kind::comment, Kind::comment, Kind::threadActions,
                                 Kind::comment, Kind::footer, Kind::spacer}));
    EXPECT_EQ(rows[3].commentCount, 9);
    EXPECT_EQ(rows[4].comment.id, 1);
    EXPECT_FALSE(rows[4].reply);
    EXPECT_TRUE(rows[4].comment.replies.isEmpty()) << "replies are rows of their own";
    EXPECT_EQ(rows[5].comment.id, 2);
    EXPECT_TRUE(rows[5].reply);
    // Three replies less the two previewed leaves 1 to expand.
    EXPECT_EQ(rows[7].threadActions.value(0).label, QStringLiteral("展开 1 条回复"));
    EXPECT_EQ(rows[9].footer, Footer::end);

    // Keys are unique: the list keeps each row's measure by key.
    QSet<QString> keys;
    for (const PostDetailRow &row : rows)
        keys.insert(row.key);
    // A set drops duplicates, so the sizes agree only if no two rows share a key.
    EXPECT_EQ(keys.size(), qsizetype(rows.size()));
}

TEST(PostDetailRows, TheSheetAndTheThreadStatesShowTheirRows)
{
    struct Case
    {
        const char *what;
        // Edits a fresh loaded() input, so no case sees the changes of another.
        std::function<void(PostDetailRowsInput &)> change;
        std::vector<Kind> kinds;
    };
    // The loading and failed cases leave both roots in the input, so they also show that either
    // state replaces the comments already held. The footer goes with them, while the header and
    // the spacer stay. The expanded case lists root 1 with replies 2, 3 and 4, and keeps a
    // threadActions row for folding them again.
    const std::vector<Case> cases = {
        {"comments sheet",
         [](PostDetailRowsInput &in) { in.commentsSheet = true; },
         {Kind::commentHeader, Kind::comment, Kind::comment, Kind::comment, Kind::threadActions,
          Kind::comment, Kind::footer, Kind::spacer}},
        {"first page loading",
         [](PostDetailRowsInput &in) { in.loading = true; },
         {Kind::body, Kind::media, Kind::actions, Kind::commentHeader, Kind::commentsLoading,
          Kind::spacer}},
        {"first page failed",
         [](PostDetailRowsInput &in) { in.commentsFailed = true; },
         {Kind::body, Kind::media, Kind::actions, Kind::commentHeader, Kind::commentsFailed,
          Kind::spacer}},
        {"no comments",
         [](PostDetailRowsInput &in) { in.comments.clear(); },
         {Kind::body, Kind::media, Kind::actions, Kind::commentHeader, Kind::commentsEmpty,
          Kind::spacer}},
        {"expanded root: all replies, then 收起",
         [](PostDetailRowsInput &in) { in.expandedRoots.insert(1); },
         {Kind::body, Kind::media, Kind::actions, Kind::commentHeader, Kind::comment, Kind::comment,
          Kind::comment, Kind::comment, Kind::threadActions, Kind::comment, Kind::footer,
          Kind::spacer}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PostDetailRowsInput in = loaded();
        c.change(in);
        EXPECT_EQ(kindsOf(postDetailRows(in)), c.kinds);
    }
}

TEST(PostDetailRows, TheFooterFollowsPaging)
{
    // One combination of paging flags and the footer it gives. With nothing loading or failed,
    // hasMore decides between none and end.
    struct Case
    {
        bool loadingMore;
        bool moreFailed;
        bool hasMore;
        Footer footer;
    };
    const Case cases[] = {
        {true, false, true, Footer::loading},
        {false, true, true, Footer::failed},
        {false, false, false, Footer::end},
        {false, false, true, Footer::none},
    };
    for (const Case &c : cases) {
        PostDetailRowsInput in = loaded();
        in.loadingMore = c.loadingMore;
        in.moreFailed = c.moreFailed;
        in.hasMore = c.hasMore;
        const std::vector<PostDetailRow> rows = postDetailRows(in);
        // The spacer closes the list, so the footer is the row before it.
        EXPECT_EQ(rows[rows.size() - 2].footer, c.footer);
    }
}

TEST(PostDetailRows, CommentRowsCarryTheirOwnState)
{
    PostDetailRowsInput in = loaded();
    in.viewerUserId = 42;
    // Index 1 is root 5, which now has the viewer as its author.
    in.comments[1].author.id = 42;
    // 2 is a reply, so the highlight has to reach nested comments and not just roots.
    in.highlightedId = 2;
    in.expandedTexts.insert(5);
    in.pendingLikes.insert(1);
    const std::vector<PostDetailRow> rows = postDetailRows(in);
    // Finds a row by comment id, since the indexes shift with the thread's state. It returns a
    // copy, or a default row when the id is not listed.
    const auto row = [&rows](qint64 id) {
        for (const PostDetailRow &r : rows) {
            if (r.kind == Kind::comment && r.comment.id == id)
                return r;
        }
        return PostDetailRow{};
    };
    // Each flag is set for one comment. Where another comment is checked as false, a flag applied
    // to all rows would fail.
    EXPECT_TRUE(row(2).highlighted);
    EXPECT_FALSE(row(1).highlighted);
    EXPECT_TRUE(row(5).textExpanded);
    EXPECT_TRUE(row(5).ownComment);
    EXPECT_FALSE(row(1).ownComment);
    EXPECT_TRUE(row(1).likePending);
    EXPECT_EQ(row(2).key, postDetailCommentKey(2));
}

} // namespace
} // namespace orvat
