#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A friend or group event that desktop clients poll for.
struct SocialEvent
{
    qint64 sequence = 0; // rises per account from 1
    QString eventType;   // "friend.request", "group.invitation", …
    QString destination; // "friend_requests", "group_detail", …
    std::optional<qint64> groupId;
    bool notify = false;
};

// The social events of each account, in sequence order.
class SocialEvents
{
public:
    explicit SocialEvents(Database &db);

    // Appends an event with the account's next sequence and returns it.
    SocialEvent add(qint64 userId, const QString &eventType, const QString &destination,
                    std::optional<qint64> groupId, bool notify, qint64 now);

    // Up to `limit` events after `after`, plus whether more follow.
    struct Page
    {
        QList<SocialEvent> items;
        bool hasMore = false;
    };
    Page after(qint64 userId, qint64 after, int limit) const;
    // The highest sequence of the account (0 without events).
    qint64 latest(qint64 userId) const;
    std::optional<SocialEvent> find(qint64 userId, qint64 sequence) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
