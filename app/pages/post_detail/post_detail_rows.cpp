/*
 * Turns the shown post and the state of its comment thread into the flat, ordered rows of one
 * list. postDetailRows walks the input from top to bottom and appends as it goes, while commentRow
 * turns the thread's id sets into plain flags on the row. No state is kept here between calls: a
 * change to the thread reaches the list only by building the rows again.
 */
#include "post_detail_rows.h"

namespace orvat {

namespace {

PostDetailRow commentRow(const CommentItem &comment, bool reply, const PostDetailRowsInput &in)
{
    PostDetailRow row;
    row.kind = PostDetailRow::Kind::comment;
    row.key = postDetailCommentKey(comment.id);
    row.comment = comment;
    // The row draws only the comment itself; its replies are rows of their own.
    row.comment.replies.clear();
    row.reply = reply;
    row.textExpanded = in.expandedTexts.contains(comment.id);
    row.likePending = in.pendingLikes.contains(comment.id);
    // An empty highlightedId equals no id, so without a target no row is highlighted.
    row.highlighted = in.highlightedId == comment.id;
    // The viewer's id is tested before it is read; with no viewer, no comment counts as own.
    row.ownComment = in.viewerUserId && comment.author.id == *in.viewerUserId;
    return row;
}

} // namespace

// Roots and replies share this one scheme, so id 42 gives "comment-42" at either level.
QString postDetailCommentKey(qint64 commentId)
{
    return QStringLiteral("comment-%1").arg(commentId);
}

std::vector<PostDetailRow> postDetailRows(const PostDetailRowsInput &in)
{
    using Kind = PostDetailRow::Kind;
    std::vector<PostDetailRow> rows;
    // The returned reference points into the vector and dies with the next push, so fill the row
    // in before adding another.
    auto add = [&rows](Kind kind, const QString &key) -> PostDetailRow & {
        PostDetailRow row;
        row.kind = kind;
        row.key = key;
        rows.push_back(std::move(row));
        return rows.back();
    };

    if (!in.commentsSheet && in.post) {
        for (Kind kind : {Kind::body, Kind::media, Kind::actions}) {
            PostDetailRow &row = add(kind, kind == Kind::body    ? QStringLiteral("post-body")
                                           : kind == Kind::media ? QStringLiteral("post-media")
                                                                 : QStringLiteral("post-actions"));
            row.post = *in.post;
            row.ownPost = in.ownPost;
            row.followBusy = in.followBusy;
            row.likeBookmarkDisabled = in.likeBookmarkDisabled;
        }
    }

    // Added for the sheet and without a post too; the count is the post's own, not the number of
    // comments loaded.
    add(Kind::commentHeader, QStringLiteral("comment-header")).commentCount =
        in.post ? in.post->commentCount : 0;

    // The order decides: loading hides a failure, and a failure hides comments that are already
    // there.
    if (in.loading) {
        add(Kind::commentsLoading, QStringLiteral("comments-loading"));
    } else if (in.commentsFailed) {
        add(Kind::commentsFailed, QStringLiteral("comments-failed"));
    } else if (in.comments.isEmpty()) {
        add(Kind::commentsEmpty, QStringLiteral("comments-empty"));
    } else {
        for (const CommentItem &root : in.comments) {
            rows.push_back(commentRow(root, false, in));
            const bool expanded = in.expandedRoots.contains(root.id);
            for (const CommentItem &reply : shownReplies(root, expanded))
                rows.push_back(commentRow(reply, true, in));
            QList<ThreadAction> actions =
                threadActions(root, expanded, in.loadingReplies.contains(root.id),
                              in.replyErrors.contains(root.id));
            if (!actions.isEmpty()) {
                PostDetailRow &row =
                    add(Kind::threadActions, QStringLiteral("thread-actions-%1").arg(root.id));
                row.rootId = root.id;
                row.threadActions = std::move(actions);
            }
        }
        PostDetailRow &footer = add(Kind::footer, QStringLiteral("comments-footer"));
        // Loading beats failed and failed beats end, so moreFailed with hasMore false still shows
        // the failure. With more to fetch and nothing running, the footer row stays with none.
        footer.footer = in.loadingMore  ? PostDetailRow::Footer::loading
                        : in.moreFailed ? PostDetailRow::Footer::failed
                        : !in.hasMore   ? PostDetailRow::Footer::end
                                        : PostDetailRow::Footer::none;
    }
    add(Kind::spacer, QStringLiteral("bottom-spacer"));
    return rows;
}

} // namespace orvat
