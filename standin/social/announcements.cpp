/*
 * Stores announcements, an optional state row for those that differ from the default, and a mark
 * for what an account has read. `find` and `page` join the state and fill in defaults where there
 * is none. The caller passes the time as `now`, and an announcement whose publication time lies
 * after it stays out of `find`, `page` and `unreadCount`.
 */
#include "announcements.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// Announcements without a state row are active platform announcements.
#define ANNOUNCEMENT_COLUMNS                                                                   \
    "a.id, a.title, a.summary, a.content, a.published_at, "                                    \
    "COALESCE(s.announcement_type, 'platform'), COALESCE(s.lifecycle_state, 'active'), "       \
    "COALESCE(s.is_available, 1) FROM announcements a "                                        \
    "LEFT JOIN announcement_states s ON s.announcement_id = a.id "

// Reads by index in the order of ANNOUNCEMENT_COLUMNS and of the members of `Announcement`; a new
// column needs the same place in all three.
Announcement announcementOf(const Statement &row)
{
    return Announcement{row.integer(0), row.text(1), row.text(2), row.text(3), row.integer(4),
                        row.text(5),    row.text(6), row.flag(7)};
}
} // namespace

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

void Announcements::setState(qint64 announcementId, const QString &announcementType,
                             const QString &lifecycleState, bool isAvailable)
{
    // A conflicting state row is replaced whole, so a call passes all three values and not just
    // the changed one.
    m_db.prepare("INSERT OR REPLACE INTO announcement_states (announcement_id, "
                 "announcement_type, lifecycle_state, is_available) VALUES (?1, ?2, ?3, ?4)")
        .bindAll(announcementId, announcementType, lifecycleState, isAvailable)
        .run();
}

bool Announcements::hasStates() const
{
    auto row = m_db.prepare("SELECT 1 FROM announcement_states LIMIT 1");
    return row.next();
}

void Announcements::markRead(qint64 userId, qint64 announcementId, qint64 now)
{
    // Where a conflicting row exists, the insert is skipped and that row keeps its earlier
    // `read_at`.
    m_db.prepare("INSERT OR IGNORE INTO announcement_reads (user_id, announcement_id, read_at) "
                 "VALUES (?1, ?2, ?3)")
        .bindAll(userId, announcementId, now)
        .run();
}

int Announcements::unreadCount(qint64 userId, qint64 now) const
{
    // A missing state row counts as available, like the default in ANNOUNCEMENT_COLUMNS. With 5
    // published, 2 of them read and 1 of the unread ones unavailable, the count is 2.
    auto row = m_db.prepare("SELECT COUNT(*) FROM announcements a WHERE a.published_at <= ?2 "
                            "AND NOT EXISTS (SELECT 1 FROM announcement_reads r WHERE "
                            "r.user_id = ?1 AND r.announcement_id = a.id) "
                            "AND NOT EXISTS (SELECT 1 FROM announcement_states s WHERE "
                            "s.announcement_id = a.id AND s.is_available = 0)");
    row.bindAll(userId, now);
    // COUNT(*) without grouping yields one row even for an empty table, so the result needs no
    // check.
    row.next();
    return static_cast<int>(row.integer(0));
}

std::optional<Announcement> Announcements::find(qint64 id, qint64 now) const
{
    // Availability is no condition here: a withdrawn announcement is still returned, with
    // `isAvailable` false.
    auto row = m_db.prepare("SELECT " ANNOUNCEMENT_COLUMNS
                            "WHERE a.id = ?1 AND a.published_at <= ?2");
    row.bindAll(id, now);
    if (!row.next())
        return std::nullopt;
    return announcementOf(row);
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
    // A NULL ?2 switches the cursor off for the first page. Newest means the highest id, not the
    // latest publication time.
    auto rows = m_db.prepare("SELECT " ANNOUNCEMENT_COLUMNS
                             "WHERE a.published_at <= ?1 AND (?2 IS NULL OR a.id < ?2) "
                             "ORDER BY a.id DESC LIMIT ?3");
    // One row more than asked for shows whether another page follows: with a limit of 20, a 21st
    // row is dropped again and sets `hasMore`.
    rows.bindAll(now, beforeId, limit + 1);
    Page page;
    while (rows.next())
        page.items.append(announcementOf(rows));
    if (page.items.size() > limit) {
        page.items.removeLast();
        page.hasMore = true;
    }
    return page;
}

} // namespace orvat::standin
