/*
 * Stores guard events between a user and a peer and answers questions about them from the table.
 * add only appends, and the reads derive the present state from the rows: the newest id decides
 * isTerminated, the highest epoch latestEpoch. Each row counts for one direction, so the reverse
 * pair needs its own.
 */
#include "c2c_guards.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

C2cGuards::C2cGuards(Database &db)
    : m_db(db)
{}

qint64 C2cGuards::add(qint64 userId, qint64 peerUserId, qint64 relationEpoch,
                      const QString &eventType, qint64 notBefore, qint64 now)
{
    m_db.prepare("INSERT INTO c2c_guards (user_id, peer_user_id, relation_epoch, event_type, "
                 "not_before, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(userId, peerUserId, relationEpoch, eventType, notBefore, now)
        .run();
    return m_db.lastInsertId();
}

C2cGuards::Page C2cGuards::after(qint64 userId, qint64 afterId, int limit) const
{
    auto rows = m_db.prepare(
        "SELECT g.id, g.peer_user_id, u.im_user_id, g.relation_epoch, g.event_type, "
        "g.not_before, g.created_at FROM c2c_guards g JOIN users u ON u.id = g.peer_user_id "
        "WHERE g.user_id = ?1 AND g.id > ?2 ORDER BY g.id LIMIT ?3");
    // One row beyond the page is asked for: with limit 50, up to 51 rows are there for
    // readRowPage, which also gets the limit itself.
    rows.bindAll(userId, afterId, limit + 1);
    return readRowPage<Page>(rows, limit, [](const Statement &row) {
        return C2cGuard{row.integer(0), row.integer(1), row.text(2),   row.integer(3),
                        row.text(4),    row.integer(5), row.integer(6)};
    });
}

bool C2cGuards::isTerminated(qint64 userId, qint64 peerUserId) const
{
    // Only the newest row counts: a terminated event followed by another type no longer holds. No
    // row gives false.
    auto row = m_db.prepare("SELECT event_type FROM c2c_guards WHERE user_id = ?1 "
                            "AND peer_user_id = ?2 ORDER BY id DESC LIMIT 1");
    row.bindAll(userId, peerUserId);
    return row.next() && row.text(0) == QLatin1String("terminated");
}

qint64 C2cGuards::latestEpoch(qint64 userId, qint64 peerUserId) const
{
    auto row = m_db.prepare("SELECT COALESCE(MAX(relation_epoch), 0) FROM c2c_guards "
                            "WHERE user_id = ?1 AND peer_user_id = ?2");
    row.bindAll(userId, peerUserId);
    // An aggregate without GROUP BY yields one row even when nothing matches, and COALESCE turns
    // that empty maximum into 0.
    row.next();
    return row.integer(0);
}

} // namespace orvat::standin
