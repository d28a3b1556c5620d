/*
 * Keeps management changes as rows of one table: add inserts a change, find and openOf read one
 * back, and update records how it went on. Both reads go through the same column list and row
 * reader. Nothing here touches the group's roles or owner.
 */
#include "management_changes.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// readChange takes these by position, so a new column belongs at the end or needs its indexes
// moved.
constexpr const char *kColumns = "id, group_id, requested_by, target_user_id, member_version, "
                                 "action, status, attempts, created_at, updated_at";

ManagementChange readChange(const Statement &row)
{
    ManagementChange change;
    change.id = row.integer(0);
    change.groupId = row.integer(1);
    change.requestedBy = row.integer(2);
    change.targetUserId = row.integer(3);
    change.memberVersion = row.integer(4);
    change.action = row.text(5);
    change.status = row.text(6);
    change.attempts = int(row.integer(7));
    change.createdAt = row.integer(8);
    change.updatedAt = row.integer(9);
    return change;
}

QByteArray select(const char *rest)
{
    return QByteArray("SELECT ") + kColumns + " FROM chat_group_management_changes " + rest;
}
} // namespace

ManagementChanges::ManagementChanges(Database &db)
    : m_db(db)
{}

// Any id in the argument is ignored; the copy returned carries the one the database gave. That id
// must be fetched before another insert on the same connection.
ManagementChange ManagementChanges::add(ManagementChange change)
{
    m_db.prepare("INSERT INTO chat_group_management_changes (group_id, requested_by, "
                 "target_user_id, member_version, action, status, attempts, created_at, "
                 "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindAll(change.groupId, change.requestedBy, change.targetUserId, change.memberVersion,
                 change.action, change.status, qint64(change.attempts), change.createdAt,
                 change.updatedAt)
        .run();
    change.id = m_db.lastInsertId();
    return change;
}

std::optional<ManagementChange> ManagementChanges::find(qint64 id) const
{
    static const QByteArray sql = select("WHERE id = ?1");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return readChange(row);
}

std::optional<ManagementChange> ManagementChanges::openOf(qint64 groupId) const
{
    // The status list must match ManagementChange::isOpen. Completed rows are filtered out before
    // the newest is chosen: with change 4 pending and change 5 completed, the answer is 4.
    static const QByteArray sql =
        select("WHERE group_id = ?1 AND status IN ('pending', 'needs_attention') "
               "ORDER BY id DESC LIMIT 1");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, groupId);
    if (!row.next())
        return std::nullopt;
    return readChange(row);
}

void ManagementChanges::update(const ManagementChange &change)
{
    // Only these three columns are written; other differences in `change` are dropped, and an id
    // without a row changes nothing. GroupNotices shows updated_at as the time of the change, so a
    // new value also moves the time on the notice.
    m_db.prepare("UPDATE chat_group_management_changes SET status = ?2, attempts = ?3, "
                 "updated_at = ?4 WHERE id = ?1")
        .bindAll(change.id, change.status, qint64(change.attempts), change.updatedAt)
        .run();
}

} // namespace orvat::standin
