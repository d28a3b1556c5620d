#include "post_detail_rows.h"

namespace orvat {

namespace {

constexpr int kPreviewedReplies = 2;

// A deleted preview still says something when it is only waiting for review.
bool shownAsContent(const CommentItem &reply)
{
    return !reply.isDeleted || reply.presentationState == QStringLiteral("temporarily_hidden");
}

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
    row.highlighted = in.highlightedId == comment.id;
    row.ownComment = in.viewerUserId && comment.author.id == *in.viewerUserId;
    return row;
}

} // namespace

QString postDetailCommentKey(qint64 commentId)
{
    return QStringLiteral("comment-%1").arg(commentId);
}

std::optional<QString> collapsedRepliesLabel(const CommentItem &root)
{
    if (!root.repliesHasMore && root.replies.size() <= kPreviewedReplies)
        return std::nullopt;
    qint64 shown = 0;
    for (int i = 0; i < root.replies.size() && i < kPreviewedReplies; ++i) {
        if (shownAsContent(root.replies.at(i)))
            ++shown;
    }
    const qint64 rest = std::max<qint64>(0, root.replyCount - shown);
    if (rest > 0)
        return QStringLiteral("展开 %1 条回复").arg(rest);
    return QStringLiteral("展开更多回复");
}

std::vector<PostDetailRow> postDetailRows(const PostDetailRowsInput &in)
{
    using Kind = PostDetailRow::Kind;
    std::vector<PostDetailRow> rows;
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

    add(Kind::commentHeader, QStringLiteral("comment-header")).commentCount =
        in.post ? in.post->commentCount : 0;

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
            const int shown = expanded ? int(root.replies.size())
                                       : std::min<int>(kPreviewedReplies, root.replies.size());
            for (int i = 0; i < shown; ++i)
                rows.push_back(commentRow(root.replies.at(i), true, in));

            PostDetailRow actions;
            actions.kind = Kind::threadActions;
            actions.key = QStringLiteral("thread-actions-%1").arg(root.id);
            actions.rootId = root.id;
            actions.expanded = expanded;
            if (expanded) {
                actions.loadingReplies = in.loadingReplies.contains(root.id);
                actions.replyError = in.replyErrors.contains(root.id);
                actions.moreReplies = root.repliesHasMore;
                rows.push_back(std::move(actions));
            } else if (const std::optional<QString> label = collapsedRepliesLabel(root)) {
                actions.expandLabel = *label;
                rows.push_back(std::move(actions));
            }
        }
        PostDetailRow &footer = add(Kind::footer, QStringLiteral("comments-footer"));
        footer.footer = in.loadingMore ? PostDetailRow::Footer::loading
                        : in.moreFailed ? PostDetailRow::Footer::failed
                        : !in.hasMore   ? PostDetailRow::Footer::end
                                        : PostDetailRow::Footer::none;
    }
    add(Kind::spacer, QStringLiteral("bottom-spacer"));
    return rows;
}

} // namespace orvat
