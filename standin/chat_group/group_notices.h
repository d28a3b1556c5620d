#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A member who left a group or was removed from it, kept for the group's managers.
struct MemberRemoval
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 userId = 0;
    QString leaveSource; // "management" when a manager removed the member
    qint64 leftAt = 0;
};

// A join application as a manager's notice lists it.
struct ManagedApplication
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 userId = 0;
    QString applicationMessage;
    QString status;
    QString requestSource;
    std::optional<qint64> invitedByUserId;
    qint64 createdAt = 0;
    std::optional<qint64> decidedAt;
};

// A management change (owner transfer, administrator granted or revoked) as
// a notice of one account, with that account's read mark.
struct ManagementNotice
{
    qint64 id = 0;
    qint64 groupId = 0;
    qint64 operatorUserId = 0;
    qint64 targetUserId = 0;
    QString action;
    qint64 occurredAt = 0;
    std::optional<qint64> readAt;
};

// The notices of the groups an account owns or administers, newest first,
// paged by id: `beforeId` 0 starts at the newest.
class GroupNotices
{
public:
    explicit GroupNotices(Database &db);

    template <typename T> struct Page
    {
        QList<T> items;
        bool hasMore = false;
        qint64 totalCount = 0;
    };

    void addRemoval(qint64 groupId, qint64 userId, const QString &leaveSource, qint64 leftAt);

    // Where a page of applications starts: below this id (pending, newest
    // first), or below this decision time and id (decided, latest first).
    // All zero: from the start.
    struct ApplicationCursor
    {
        qint64 decidedAt = 0;
        qint64 id = 0;
    };
    // `pending` true: undecided applications; false: every decided one.
    Page<ManagedApplication> applications(qint64 managerId, bool pending, ApplicationCursor before,
                                          int limit) const;
    Page<MemberRemoval> removals(qint64 managerId, qint64 beforeId, int limit) const;

    // Changes of the groups the account manages, and those that named it.
    Page<ManagementNotice> managementNotices(qint64 userId, qint64 beforeId, int limit) const;
    // Marks those of `ids` the account may see; answers how many were newly marked.
    int markManagementNoticesRead(qint64 userId, const QList<qint64> &ids, qint64 now);

private:
    Database &m_db;
};

} // namespace orvat::standin
