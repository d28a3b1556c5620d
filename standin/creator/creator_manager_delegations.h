#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A creator's delegation of its communities' moderation to a friend.
// status: "pending" (invited), "active", "declined", "revoked", "exited" or
// "expired" (a pending one past its expiry).
struct DelegationRecord
{
    qint64 id = 0;
    qint64 creatorId = 0;
    qint64 managerUserId = 0;
    QString status;
    qint64 version = 1;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> expiresAt;

    bool isPending() const { return status == QLatin1String("pending"); }
    bool isActive() const { return status == QLatin1String("active"); }
};

// The delegations between creators and their managers. Every change of
// status moves the version on.
class CreatorManagerDelegations
{
public:
    // Makes its table when missing.
    explicit CreatorManagerDelegations(Database &db);

    DelegationRecord invite(qint64 creatorId, qint64 managerUserId, qint64 now, qint64 expiresAt);
    std::optional<DelegationRecord> find(qint64 id) const;
    // Pending and active ones, oldest first.
    QList<DelegationRecord> ofCreator(qint64 creatorId) const;
    QList<DelegationRecord> ofManager(qint64 managerUserId) const;
    std::optional<DelegationRecord> openBetween(qint64 creatorId, qint64 managerUserId) const;
    // Moves the delegation to `status`; the record after the change.
    DelegationRecord setStatus(qint64 id, const QString &status, qint64 now);
    // Pending invitations past their expiry become "expired".
    void expireDue(qint64 now);

    bool isActiveManager(qint64 creatorId, qint64 userId) const;
    // Whether `userId` manages the creator a community belongs to (by its
    // creator or by its owner's account).
    bool managesCommunity(qint64 communityId, qint64 userId) const;

private:
    QList<DelegationRecord> open(const char *column, qint64 value) const;

    Database &m_db;
};

} // namespace orvat::standin
