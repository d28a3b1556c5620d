#include "system_notices.h"

#include "world/database.h"

namespace orvat::standin {

SystemNotices::SystemNotices(Database &db)
    : m_db(db)
{}

qint64 SystemNotices::add(const SystemNotice &n)
{
    m_db.prepare("INSERT INTO system_notices (user_id, type, title, summary, target_type, "
                 "target_id, event_type, created_at, read_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindAll(n.userId, n.type, n.title, n.summary, n.targetType, n.targetId, n.eventType,
                 n.createdAt, n.readAt)
        .run();
    const qint64 id = m_db.lastInsertId();
    if (n.contextPostId && n.contextCommentId)
        m_db.prepare("INSERT INTO system_notice_contexts (notice_id, post_id, comment_id) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(id, *n.contextPostId, *n.contextCommentId)
            .run();
    return id;
}

void SystemNotices::setContext(qint64 userId, const QString &eventType, qint64 postId,
                               qint64 commentId)
{
    m_db.prepare("INSERT OR REPLACE INTO system_notice_contexts (notice_id, post_id, comment_id) "
                 "SELECT id, ?3, ?4 FROM system_notices WHERE user_id = ?1 AND event_type = ?2")
        .bindAll(userId, eventType, postId, commentId)
        .run();
}

namespace {
#define NOTICE_COLUMNS                                                                             \
    "n.id, n.user_id, n.type, n.title, n.summary, n.target_type, n.target_id, n.event_type, "      \
    "n.created_at, n.read_at, c.post_id, c.comment_id"
#define NOTICE_TABLES                                                                              \
    "system_notices n LEFT JOIN system_notice_contexts c ON c.notice_id = n.id"

SystemNotice noticeOf(const Statement &row)
{
    return SystemNotice{row.integer(0),
                        row.integer(1),
                        row.text(2),
                        row.text(3),
                        row.text(4),
                        row.optionalText(5),
                        row.optionalInteger(6),
                        row.optionalText(7),
                        row.integer(8),
                        row.optionalInteger(9),
                        row.optionalInteger(10),
                        row.optionalInteger(11)};
}
} // namespace

std::optional<SystemNotice> SystemNotices::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT " NOTICE_COLUMNS " FROM " NOTICE_TABLES " WHERE n.id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return noticeOf(row);
}

SystemNotices::Page SystemNotices::page(qint64 userId, std::optional<qint64> beforeId,
                                        int limit) const
{
    auto rows = m_db.prepare("SELECT " NOTICE_COLUMNS " FROM " NOTICE_TABLES " WHERE n.user_id = ?1 "
                             "AND (?2 IS NULL OR n.id < ?2) ORDER BY n.id DESC LIMIT ?3");
    rows.bindAll(userId, beforeId, limit + 1);
    Page page;
    while (rows.next())
        page.items.append(noticeOf(rows));
    if (page.items.size() > limit) {
        page.items.removeLast();
        page.hasMore = true;
    }
    return page;
}

qint64 SystemNotices::newestId(qint64 userId) const
{
    auto row = m_db.prepare("SELECT COALESCE(MAX(id), 0) FROM system_notices WHERE user_id = ?1");
    row.bind(1, userId);
    row.next();
    return row.integer(0);
}

int SystemNotices::markRead(qint64 userId, const QList<qint64> &ids, qint64 now)
{
    int marked = 0;
    for (const qint64 id : ids) {
        m_db.prepare("UPDATE system_notices SET read_at = ?3 WHERE id = ?1 AND user_id = ?2 AND "
                     "read_at IS NULL")
            .bindAll(id, userId, now)
            .run();
        marked += m_db.changes();
    }
    return marked;
}

int SystemNotices::markReadThrough(qint64 userId, qint64 throughId, qint64 now)
{
    m_db.prepare("UPDATE system_notices SET read_at = ?3 WHERE user_id = ?1 AND id <= ?2 AND "
                 "read_at IS NULL")
        .bindAll(userId, throughId, now)
        .run();
    return m_db.changes();
}

void SystemNotices::markRead(qint64 id, qint64 now)
{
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
