#pragma once

#include "app/models/post/comment_item.h"
#include "app/models/post/feed_post.h"
#include "app/viewmodels/post_detail/post_comment_order.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace orvat {

// What the post detail's one list shows, top to bottom.
struct PostDetailRow
{
    enum class Kind {
        body,            // author line, source, topics, title, content, location
        media,           // the image grid
        actions,         // like, comment, bookmark
        commentHeader,   // "全部评论 (N)"
        commentsLoading, // the first page is on its way
        commentsFailed,  // "评论暂时加载失败" + "重试"
        commentsEmpty,   // "还没有评论，来坐第一个沙发"
        comment,         // a root, or a reply under its root
        threadActions, // "展开 N 条回复", "展开更多回复", "加载失败，点击重试", "收起"
        footer, // paging: spinner, "评论加载失败，点击重试" or "没有更多评论"
        spacer,
    };
    enum class Footer { none, loading, failed, end };

    Kind kind = Kind::spacer;
    QString key;

    // body, media, actions
    FeedPost post;
    bool ownPost = false;
    bool followBusy = false;
    bool likeBookmarkDisabled = false;

    // commentHeader
    qint64 commentCount = 0;

    // comment
    CommentItem comment;
    bool reply = false;
    bool textExpanded = false;
    bool likePending = false;
    bool highlighted = false;
    bool ownComment = false;

    // threadActions: the root they act on, and what they offer in order
    qint64 rootId = 0;
    QList<ThreadAction> threadActions;

    Footer footer = Footer::none;

    // What the row's widget asked for once its content settled (the grid's
    // pictures); 0 until then.
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const PostDetailRow &, const PostDetailRow &) = default;
};

// What the rows are made from: the shown post and the thread's state.
struct PostDetailRowsInput
{
    bool commentsSheet = false;
    std::optional<FeedPost> post;
    bool ownPost = false;
    bool followBusy = false;
    bool likeBookmarkDisabled = false;
    std::optional<qint64> viewerUserId;

    bool loading = false;
    bool commentsFailed = false;
    QList<CommentItem> comments;
    bool loadingMore = false;
    bool moreFailed = false;
    bool hasMore = false;
    QSet<qint64> expandedRoots;
    QSet<qint64> loadingReplies;
    QSet<qint64> replyErrors;
    QSet<qint64> expandedTexts;
    QSet<qint64> pendingLikes;
    std::optional<qint64> highlightedId;
};

std::vector<PostDetailRow> postDetailRows(const PostDetailRowsInput &input);

// The key of a comment's row, for scrolling to it.
QString postDetailCommentKey(qint64 commentId);

} // namespace orvat
