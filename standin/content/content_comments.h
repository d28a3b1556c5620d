#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

struct CommentRecord
{
    qint64 id = 0;
    qint64 postId = 0;
    qint64 authorUserId = 0;
    std::optional<qint64> parentId;         // the root, for a reply
    std::optional<qint64> replyToCommentId; // the reply answered, for a reply to a reply
    QString content;
    qint64 likeCount = 0;
    qint64 replyCount = 0;
    QString status = QStringLiteral("published"); // or "deleted"
    // "published", "temporarily_hidden", "platform_removed", "author_deleted".
    QString presentationState = QStringLiteral("published");
    qint64 createdAt = 0;

    bool isRoot() const { return !parentId.has_value(); }
    bool isVisible() const
    {
        return status == QLatin1String("published") &&
               presentationState == QLatin1String("published");
    }
};

// The comments of posts, two levels deep, and the viewers' comment likes.
// Roots list newest first; replies oldest first, as a conversation reads.
// Both page on the last item's position {created_at, id}.
class ContentComments
{
public:
    explicit ContentComments(Database &db);

    // Stores the comment; a reply counts for its root; a visible comment
    // counts for its post. Returns the id.
    qint64 add(const CommentRecord &comment);
    std::optional<CommentRecord> find(qint64 id) const;

    struct Page
    {
        QList<CommentRecord> items;
        bool hasMore = false;
        QList<qint64> next; // empty without a next page
    };
    Page roots(qint64 postId, const QList<qint64> &after, int limit) const;
    Page replies(qint64 rootId, const QList<qint64> &after, int limit) const;

    // The author's deletion: the comment keeps its place in its thread as
    // "author_deleted"; a visible one no longer counts for its post. False
    // when it was deleted already.
    bool deleteByAuthor(qint64 commentId);

    bool isLiked(qint64 commentId, qint64 userId) const;
    // Sets the account's like; whether it changed (the count moves with it,
    // never below 0).
    bool setLiked(qint64 commentId, qint64 userId, bool liked, qint64 now);

private:
    Page pageOf(class Statement &rows, int limit) const;

    Database &m_db;
};

} // namespace orvat::standin
