#pragma once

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
};

class SystemNotices
{
public:
    explicit SystemNotices(Database &db);

    // Stores the notice (its id is given by the store) and returns the id.
    qint64 add(const SystemNotice &notice);
    std::optional<SystemNotice> find(qint64 id) const;
    void markRead(qint64 id, qint64 now);
    int unreadCount(qint64 userId) const;
    bool isEmpty() const;

private:
    Database &m_db;
};

} // namespace orvat::standin
