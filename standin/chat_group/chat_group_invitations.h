#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// An invitation into a group. One that waits for the invitee's answer has no
// application; one that waits for the group's managers carries the join
// application it became.
struct GroupInvitation
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 inviterUserId = 0;
    qint64 inviteeUserId = 0;
    std::optional<qint64> applicationId;
    QString status; // "pending", "active" (joined), "rejected", "canceled"
    qint64 createdAt = 0;

    bool isPending() const { return status == QLatin1String("pending"); }
    // Answered by the invitee (and withdrawn by the inviter) rather than by
    // the group's managers.
    bool awaitsInvitee() const { return !applicationId; }
};

enum class InvitationDirection {
    incoming, // the account was invited
    outgoing, // the account invited someone
};

// The invitations of every group.
class GroupInvitations
{
public:
    explicit GroupInvitations(Database &db);

    GroupInvitation add(qint64 groupId, qint64 inviterUserId, qint64 inviteeUserId,
                        std::optional<qint64> applicationId, const QString &status, qint64 now);
    std::optional<GroupInvitation> find(qint64 id) const;
    void setStatus(qint64 id, const QString &status, qint64 now);
    // Brings the invitation that became the application to the application's outcome.
    void settleApplication(qint64 applicationId, const QString &status, qint64 now);

    struct Page
    {
        QList<GroupInvitation> items;
        bool hasMore = false;
    };
    // The account's invitations of one direction with ids below `beforeId`
    // (all when 0), newest first, of one status when given.
    Page page(qint64 userId, InvitationDirection direction, const std::optional<QString> &status,
              qint64 beforeId, int limit) const;
    // Invitations into active groups waiting for the account's answer.
    int pendingForInvitee(qint64 userId) const;
    // The invitation from `inviterUserId` into the group still waiting for
    // the invitee's own answer.
    std::optional<GroupInvitation> pendingAnswer(qint64 groupId, qint64 inviterUserId,
                                                 qint64 inviteeUserId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
