#include "announcements.h"

#include "database.h"

namespace orvat::standin {

Announcements::Announcements(Database &db)
    : m_db(db)
{}

qint64 Announcements::add(const QString &title, const QString &summary, const QString &content,
                          qint64 publishedAt)
{
    m_db.prepare("INSERT INTO announcements (title, summary, content, published_at) "
                 "VALUES (?1, ?2, ?3, ?4)")
        .bindAll(title, summary, content, publishedAt)
        .run();
    return m_db.lastInsertId();
}

void Announcements::markRead(qint64 userId, qint64 announcementId, qint64 now)
{
    m_db.prepare("INSERT OR IGNORE INTO announcement_reads (user_id, announcement_id, read_at) "
                 "VALUES (?1, ?2, ?3)")
        .bindAll(userId, announcementId, now)
        .run();
}

int Announcements::unreadCount(qint64 userId, qint64 now) const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM announcements a WHERE a.published_at <= ?2 "
                            "AND NOT EXISTS (SELECT 1 FROM announcement_reads r WHERE "
                            "r.user_id = ?1 AND r.announcement_id = a.id)");
    row.bindAll(userId, now);
    row.next();
    return static_cast<int>(row.integer(0));
}

} // namespace orvat::standin
