#pragma once

#include "app/models/post/comment_item.h"

#include <QList>
#include <QString>

namespace orvat {

// When a comment was written, in microseconds since the epoch; -1 without a
// time, so such a comment counts as the oldest.
qint64 commentTimestamp(const CommentItem &comment);

// Roots newest first, a higher id first between equal times. Duplicates by id
// collapse into one entry, the later occurrence winning.
QList<CommentItem> sortRootComments(const QList<CommentItem> &comments);
// sortRootComments of both lists when `sorted` is already in that order and
// none of `incoming` is listed in it, reading only the times a binary search
// needs: a time's conversion is what a sort of a long thread spends on.
QList<CommentItem> insertRootComments(const QList<CommentItem> &sorted,
                                      const QList<CommentItem> &incoming);
// Replies oldest first, a lower id first between equal times; duplicates
// collapse as for roots.
QList<CommentItem> sortReplies(const QList<CommentItem> &replies);

// Two copies of one root (the listed one and a fresher one): the fresher
// copy's fields and replies over the listed replies, while the listed copy's
// reply paging position is kept and the larger reply count wins.
CommentItem mergeRootComment(const CommentItem &existing, const CommentItem &incoming);

// A deleted comment that still shows its text: only one waiting for review.
bool isShownAsContent(const CommentItem &comment);

// The replies a root shows under it: all of them when expanded, else the
// first two.
QList<CommentItem> shownReplies(const CommentItem &root, bool expanded);

enum class ThreadActionKind {
    expandReplies,  // collapsed: "展开 N 条回复" or "展开更多回复"
    loadingReplies, // a progress indicator, no label
    retryReplies,   // "加载失败，点击重试"
    moreReplies,    // "展开更多回复"
    collapse,       // "收起"
};

struct ThreadAction
{
    ThreadActionKind kind;
    QString label;

    friend bool operator==(const ThreadAction &, const ThreadAction &) = default;
};

// The actions under a root's replies, in order. Collapsed, one action when
// more replies exist than the two previews (none otherwise); N counts the
// root's replies less the previews shown as content.
QList<ThreadAction> threadActions(const CommentItem &root, bool expanded, bool loadingReplies,
                                  bool replyError);

// How a deleted comment is worded and coloured.
enum class CommentNoticeGroup { temporarilyHidden, platformRemoved, other };

CommentNoticeGroup deletedCommentNoticeGroup(const CommentItem &comment);
// "系统提示：" and the wording of the comment's presentation state.
QString deletedCommentNotice(const CommentItem &comment);

// The start of a reply that answers another reply: "回复 @name：", with the
// "@name" part to highlight.
struct ReplyPrefix
{
    QString text;
    int highlightStart = 0;
    int highlightLength = 0;
};

ReplyPrefix replyPrefix(const QString &answeredName);

} // namespace orvat
