#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A system message of one account (security, moderation, activity, …).
struct SystemNotice
{
    qint64 id = 0;
    qint64 userId = 0;
    QString type; // "system", "security", "interaction", …
    QString title;
    QString summary;
    std::optional<QString> targetType;
    std::optional<qint64> targetId;
    std::optional<QString> eventType;
    qint64 createdAt = 0;
    std::optional<qint64> readAt;
    // A notice about a comment: the post and the comment it opens at.
    std::optional<qint64> contextPostId;
    std::optional<qint64> contextCommentId;
};

class SystemNotices
{
public:
    explicit SystemNotices(Database &db);

    // Stores the notice (its id is given by the store) and returns the id.
    qint64 add(const SystemNotice &notice);
    std::optional<SystemNotice> find(qint64 id) const;
    // Makes the account's notices of `eventType` open `postId` at `commentId`.
    void setContext(qint64 userId, const QString &eventType, qint64 postId, qint64 commentId);
    void markRead(qint64 id, qint64 now);
    int unreadCount(qint64 userId) const;

    struct Page
    {
        QList<SystemNotice> items;
        bool hasMore = false;
    };
    // The account's notices, newest first, older than `beforeId` when given.
    Page page(qint64 userId, std::optional<qint64> beforeId, int limit) const;
    // The id of the account's newest notice; 0 without any.
    qint64 newestId(qint64 userId) const;
    // Marks the account's own unread notices among `ids`; how many it marked.
    int markRead(qint64 userId, const QList<qint64> &ids, qint64 now);
    // Marks the account's unread notices up to `throughId`; how many it marked.
    int markReadThrough(qint64 userId, qint64 throughId, qint64 now);
    bool isEmpty() const;

private:
    Database &m_db;
};

} // namespace orvat::standin
