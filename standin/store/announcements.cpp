/*
 * Keeps announcements in one table and the accounts' reads in another, so marking one as read
 * leaves the announcement itself unchanged. The count, the single lookup and the pages take the
 * caller's `now` and leave out whatever is published later, while markRead and isRead go by ids
 * alone. A listing runs from the highest id down, and a caller continues it by passing the last id
 * it received as `beforeId`.
 */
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
    // OR IGNORE skips an insert that hits a uniqueness constraint, leaving the row already there
    // and its earlier read_at untouched.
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
    // COUNT(*) yields one row even when nothing matches, so the result of next() needs no check.
    row.next();
    return static_cast<int>(row.integer(0));
}

std::optional<Announcement> Announcements::find(qint64 id, qint64 now) const
{
    auto row = m_db.prepare("SELECT id, title, summary, content, published_at FROM announcements "
                            "WHERE id = ?1 AND published_at <= ?2");
    row.bindAll(id, now);
    if (!row.next())
        return std::nullopt;
    return Announcement{row.integer(0), row.text(1), row.text(2), row.text(3), row.integer(4)};
}

bool Announcements::isRead(qint64 userId, qint64 announcementId) const
{
    auto row = m_db.prepare("SELECT 1 FROM announcement_reads WHERE user_id = ?1 AND "
                            "announcement_id = ?2");
    row.bindAll(userId, announcementId);
    return row.next();
}

Announcements::Page Announcements::page(std::optional<qint64> beforeId, int limit, qint64 now) const
{
    auto rows = m_db.prepare("SELECT id, title, summary, content, published_at FROM announcements "
                             "WHERE published_at <= ?1 AND (?2 IS NULL OR id < ?2) "
                             "ORDER BY id DESC LIMIT ?3");
    // An empty `beforeId` is bound as NULL, which switches the id condition off and gives the
    // first page. The extra row shows whether more follow: a limit of 20 asks for 21.
    rows.bindAll(now, beforeId, limit + 1);
    Page page;
    while (rows.next())
        page.items.append(Announcement{rows.integer(0), rows.text(1), rows.text(2), rows.text(3),
                                       rows.integer(4)});
    // With a limit of 20, a 21st row is dropped here and comes back first on the next page, as its
    // id lies just below the last one kept.
    if (page.items.size() > limit) {
        page.items.removeLast();
        page.hasMore = true;
    }
    return page;
}

} // namespace orvat::standin
