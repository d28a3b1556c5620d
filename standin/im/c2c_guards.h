#pragma once

#include <QList>
#include <QString>

namespace orvat::standin {

class Database;

// An ending or reopening of a one-to-one conversation, as the account's feed
// lists it.
struct C2cGuard
{
    qint64 id = 0;
    qint64 peerUserId = 0;
    QString peerImUserId;
    qint64 relationEpoch = 0;
    QString eventType;    // "terminated" or "relationship_reopened"
    qint64 notBefore = 0; // ms since the epoch
    qint64 createdAt = 0;
};

// The C2C guard feed of each account, ordered by id.
class C2cGuards
{
public:
    explicit C2cGuards(Database &db);

    qint64 add(qint64 userId, qint64 peerUserId, qint64 relationEpoch, const QString &eventType,
               qint64 notBefore, qint64 now);

    struct Page
    {
        QList<C2cGuard> items;
        bool hasMore = false;
    };
    Page after(qint64 userId, qint64 afterId, int limit) const;
    // Whether the latest guard between the account and the peer ends the chat.
    bool isTerminated(qint64 userId, qint64 peerUserId) const;
    // The highest relation epoch in the account's feed for the peer (0 without guards).
    qint64 latestEpoch(qint64 userId, qint64 peerUserId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
