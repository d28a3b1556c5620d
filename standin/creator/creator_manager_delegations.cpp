/*
 * Keeps the invitations by which creators take on managers, and what became of them, in one SQL
 * table. The constructor creates the table, invite adds a pending row, and setStatus or expireDue
 * moves it to another status; nothing here deletes a row. Reads that return records share one
 * column list and one row reader. They don't consult the clock, so a caller that must not see a
 * lapsed invitation as pending runs expireDue first.
 */
#include "creator_manager_delegations.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// One creator and manager can have several rows over time: a declined, revoked or exited row
// stays, and a new invitation adds another. The indexes match the two filters that open builds, an
// account column together with status.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS creator_manager_delegations (
    id INTEGER PRIMARY KEY,
    creator_id INTEGER NOT NULL,
    manager_user_id INTEGER NOT NULL,
    status TEXT NOT NULL,
    version INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    expires_at INTEGER
);
CREATE INDEX IF NOT EXISTS creator_manager_delegations_creator
    ON creator_manager_delegations(creator_id, status);
CREATE INDEX IF NOT EXISTS creator_manager_delegations_manager
    ON creator_manager_delegations(manager_user_id, status);
)sql";

// read picks columns by position, so a change to this order has to be made there too. The trailing
// space lets callers append a WHERE clause directly.
constexpr const char *kColumns =
    "SELECT id, creator_id, manager_user_id, status, version, created_at, updated_at, expires_at "
    "FROM creator_manager_delegations ";

DelegationRecord read(const Statement &row)
{
    DelegationRecord record;
    record.id = row.integer(0);
    record.creatorId = row.integer(1);
    record.managerUserId = row.integer(2);
    record.status = row.text(3);
    record.version = row.integer(4);
    record.createdAt = row.integer(5);
    record.updatedAt = row.integer(6);
    // Unlike the other columns this one may be NULL, which becomes an empty optional and not 0.
    record.expiresAt = row.optionalInteger(7);
    return record;
}

} // namespace

CreatorManagerDelegations::CreatorManagerDelegations(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

DelegationRecord CreatorManagerDelegations::invite(qint64 creatorId, qint64 managerUserId,
                                                   qint64 now, qint64 expiresAt)
{
    // ?3 fills both timestamps, so a fresh row has created_at equal to updated_at.
    m_db.prepare("INSERT INTO creator_manager_delegations (creator_id, manager_user_id, status, "
                 "version, created_at, updated_at, expires_at) "
                 "VALUES (?1, ?2, 'pending', 1, ?3, ?3, ?4)")
        .bindAll(creatorId, managerUserId, now, expiresAt)
        .run();
    // The id has to be fetched before another insert runs on this connection. Reading the row back
    // returns what was stored, including the status and version written in the SQL.
    return *find(m_db.lastInsertId());
}

std::optional<DelegationRecord> CreatorManagerDelegations::find(qint64 id) const
{
    auto row = m_db.prepare((QByteArray(kColumns) + "WHERE id = ?1").constData());
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return read(row);
}

QList<DelegationRecord> CreatorManagerDelegations::open(const char *column, qint64 value) const
{
    // A placeholder can't stand for a column name, so column becomes part of the SQL text itself;
    // callers must pass a fixed literal, as ofCreator and ofManager do. The value is bound.
    const QByteArray sql = QByteArray(kColumns) + "WHERE " + column +
                           " = ?1 AND status IN ('pending', 'active') ORDER BY id";
    auto rows = m_db.prepare(sql.constData());
    rows.bind(1, value);
    QList<DelegationRecord> out;
    while (rows.next())
        out.append(read(rows));
    return out;
}

QList<DelegationRecord> CreatorManagerDelegations::ofCreator(qint64 creatorId) const
{
    return open("creator_id", creatorId);
}

QList<DelegationRecord> CreatorManagerDelegations::ofManager(qint64 managerUserId) const
{
    return open("manager_user_id", managerUserId);
}

std::optional<DelegationRecord> CreatorManagerDelegations::openBetween(qint64 creatorId,
                                                                       qint64 managerUserId) const
{
    // ofCreator has already dropped closed rows, so a declined or exited delegation doesn't count
    // as a match.
    for (const DelegationRecord &record : ofCreator(creatorId)) {
        if (record.managerUserId == managerUserId)
            return record;
    }
    return std::nullopt;
}

DelegationRecord CreatorManagerDelegations::setStatus(qint64 id, const QString &status, qint64 now)
{
    // The increment happens in SQL, so the version moves even when the status is written again
    // unchanged. An invitation at version 1 becomes 2 when accepted and 3 when the manager exits.
    // The id must exist, because the result of find is dereferenced below.
    m_db.prepare("UPDATE creator_manager_delegations SET status = ?2, version = version + 1, "
                 "updated_at = ?3 WHERE id = ?1")
        .bindAll(id, status, now)
        .run();
    return *find(id);
}

void CreatorManagerDelegations::expireDue(qint64 now)
{
    // The bound is inclusive: with expires_at 5000, a call at 4999 leaves the row alone and one at
    // 5000 expires it. Active rows keep their old expires_at but are not matched, so an accepted
    // delegation doesn't lapse.
    m_db.prepare("UPDATE creator_manager_delegations SET status = 'expired', "
                 "version = version + 1, updated_at = ?1 "
                 "WHERE status = 'pending' AND expires_at IS NOT NULL AND expires_at <= ?1")
        .bind(1, now)
        .run();
}

bool CreatorManagerDelegations::isActiveManager(qint64 creatorId, qint64 userId) const
{
    // No expireDue is needed before this check, since expiry touches pending rows only.
    auto row = m_db.prepare("SELECT 1 FROM creator_manager_delegations "
                            "WHERE creator_id = ?1 AND manager_user_id = ?2 AND status = 'active'");
    row.bindAll(creatorId, userId);
    return row.next();
}

bool CreatorManagerDelegations::managesCommunity(qint64 communityId, qint64 userId) const
{
    // The OR lets a community reach its creator either through creator_id or through the owner's
    // account. Both routes can match, so the join may give several rows; one is enough for the
    // answer.
    auto row = m_db.prepare(
        "SELECT 1 FROM content_communities c "
        "JOIN content_creators k ON k.id = c.creator_id OR k.user_id = c.owner_user_id "
        "JOIN creator_manager_delegations d ON d.creator_id = k.id "
        "WHERE c.id = ?1 AND d.manager_user_id = ?2 AND d.status = 'active' LIMIT 1");
    row.bindAll(communityId, userId);
    return row.next();
}

} // namespace orvat::standin
