#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// One friend request, as stored.
struct FriendRequest
{
    qint64 id = 0;
    qint64 requesterUserId = 0;
    qint64 receiverUserId = 0;
    QString requestMessage;
    QString status; // "pending", "accepted", "rejected", "canceled"
    qint64 createdAt = 0;
    qint64 expiresAt = 0;
    std::optional<qint64> decidedAt;

    // The status as the accounts see it at `now`: a pending request past its
    // expiry reads "expired".
    QString statusAt(qint64 now) const;
    bool isPendingAt(qint64 now) const { return statusAt(now) == QLatin1String("pending"); }
};

enum class FriendRequestDirection {
    incoming, // received by the account
    outgoing, // sent by the account
};

// Friend requests of every account, newest first.
class FriendRequests
{
public:
    explicit FriendRequests(Database &db);

    FriendRequest add(qint64 requesterUserId, qint64 receiverUserId, const QString &message,
                      qint64 now, qint64 expiresAt);
    std::optional<FriendRequest> find(qint64 id) const;
    // The latest request from one account to the other still pending at `now`.
    std::optional<FriendRequest> pendingFrom(qint64 requesterUserId, qint64 receiverUserId,
                                             qint64 now) const;
    void setStatus(qint64 id, const QString &status, qint64 now);
    bool isEmpty() const;

    struct Page
    {
        QList<FriendRequest> items;
        bool hasMore = false;
    };
    // The account's requests of one direction with ids below `beforeId` (all
    // when 0), newest first.
    Page page(qint64 userId, FriendRequestDirection direction, qint64 beforeId, int limit) const;
    // Requests the account received that are still pending at `now`.
    int pendingIncomingCount(qint64 userId, qint64 now) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
