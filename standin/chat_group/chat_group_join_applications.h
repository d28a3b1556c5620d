#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A request to join a group, decided by its owner or administrators.
struct JoinApplication
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 userId = 0;
    QString applicationMessage;
    QString status;        // "pending", "approved", "rejected", "canceled"
    QString requestSource; // "self", or "member_invite" when a member invited the user
    std::optional<qint64> invitedByUserId;
    qint64 createdAt = 0;

    bool isPending() const { return status == QLatin1String("pending"); }
};

// The join applications of every group.
class JoinApplications
{
public:
    explicit JoinApplications(Database &db);

    JoinApplication add(qint64 groupId, qint64 userId, const QString &message,
                        const QString &requestSource, std::optional<qint64> invitedByUserId,
                        qint64 now);
    std::optional<JoinApplication> find(qint64 id) const;
    // The account's pending application to the group, if any.
    std::optional<JoinApplication> pendingOf(qint64 groupId, qint64 userId) const;
    void setStatus(qint64 id, const QString &status, qint64 now);

    struct Page
    {
        QList<JoinApplication> items;
        bool hasMore = false;
    };
    // The group's applications of one status with ids above `afterId`, oldest first.
    Page page(qint64 groupId, const QString &status, qint64 afterId, int limit) const;
    // Pending applications to the groups the account owns or administers.
    int pendingForManager(qint64 userId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
