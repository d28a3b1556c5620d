/*
 * Stores system notices per account and tracks reading in the notice's own row: a NULL read_at
 * means unread. markRead fills that column and unreadCount counts the rows where it is still NULL.
 */
#include "system_notices.h"

#include "database.h"

namespace orvat::standin {

SystemNotices::SystemNotices(Database &db)
    : m_db(db)
{}

qint64 SystemNotices::add(const SystemNotice &n)
{
    // The id in `n` is not used, and empty optionals are stored as NULL. A notice can be added as
    // already read by giving it a readAt.
    m_db.prepare("INSERT INTO system_notices (user_id, type, title, summary, target_type, "
                 "target_id, event_type, created_at, read_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindAll(n.userId, n.type, n.title, n.summary, n.targetType, n.targetId, n.eventType,
                 n.createdAt, n.readAt)
        .run();
    return m_db.lastInsertId();
}

std::optional<SystemNotice> SystemNotices::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT id, user_id, type, title, summary, target_type, target_id, "
                            "event_type, created_at, read_at FROM system_notices WHERE id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    // Filled by position, in the field order of SystemNotice. The optional readers keep NULL apart
    // from an empty text or a 0.
    return SystemNotice{row.integer(0),
                        row.integer(1),
                        row.text(2),
                        row.text(3),
                        row.text(4),
                        row.optionalText(5),
                        row.optionalInteger(6),
                        row.optionalText(7),
                        row.integer(8),
                        row.optionalInteger(9)};
}

void SystemNotices::markRead(qint64 id, qint64 now)
{
    // The read_at condition keeps the time of the first reading. An unknown id or a notice already
    // read matches no row, which is not an error.
    m_db.prepare("UPDATE system_notices SET read_at = ?2 WHERE id = ?1 AND read_at IS NULL")
        .bindAll(id, now)
        .run();
}

int SystemNotices::unreadCount(qint64 userId) const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM system_notices WHERE user_id = ?1 AND "
                            "read_at IS NULL");
    row.bind(1, userId);
    row.next();
    return static_cast<int>(row.integer(0));
}

bool SystemNotices::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM system_notices LIMIT 1");
    return !row.next();
}

} // namespace orvat::standin
