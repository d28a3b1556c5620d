#pragma once

#include "feed_author.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

struct CommentItemChanges;

// One comment of a post, a root or a reply, with how it is presented. A
// reply carries its root's id in `parentId`; one that answers another reply
// also names that reply and its author.
struct CommentItem
{
    qint64 id = 0;
    FeedAuthor author;
    QString content = QStringLiteral("该评论已删除");
    qint64 likeCount = 0;
    qint64 replyCount = 0;
    bool isLiked = false;
    std::optional<QDateTime> createdAt;
    // Deleted by status, by flag, or by any presentation other than "published".
    bool isDeleted = false;
    // "published", "temporarily_hidden", "platform_removed", "author_deleted".
    std::optional<QString> presentationState;
    std::optional<qint64> parentId;
    std::optional<qint64> replyToCommentId;
    std::optional<FeedAuthor> replyToAuthor;
    // The first replies of a root, embedded, with the cursor of the rest.
    QList<CommentItem> replies;
    std::optional<QString> repliesNextCursor;
    bool repliesHasMore = false;

    // Lenient like every content model, with one exception: "replies" present
    // and neither null nor a list throws FormatException, failing the page.
    static CommentItem fromJson(const Json &data);

    CommentItem copyWith(const CommentItemChanges &changes) const;

    friend bool operator==(const CommentItem &, const CommentItem &) = default;
};

// The fields CommentItem::copyWith replaces; an empty member keeps the
// current value. The cursor is cleared with an empty inner value:
//   comment.copyWith({.repliesNextCursor = std::optional<QString>()})
struct CommentItemChanges
{
    std::optional<bool> isLiked;
    std::optional<qint64> likeCount;
    std::optional<QList<CommentItem>> replies;
    std::optional<bool> repliesHasMore;
    std::optional<std::optional<QString>> repliesNextCursor;
    std::optional<qint64> replyCount;
};

} // namespace orvat
