/*
 * Keeps share links in three tables of the world database: `shares` holds what a link shows, by
 * token; `share_links` numbers the links that accounts created; `share_events` logs reports
 * against those numbers. A link stored through `create` is in the first two tables under one
 * token, while one stored through `add` alone has no number and is not listed as created. The
 * constructor makes the tables, so the statements of the other methods find them.
 */
#include "shares.h"

#include "world/database.h"

namespace orvat::standin {

Shares::Shares(Database &db)
    : m_db(db)
{
    // Its own table, so a world made before share links gains it on start.
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS shares (
    token TEXT PRIMARY KEY,
    target_type TEXT NOT NULL,
    target_id INTEGER NOT NULL,
    status TEXT NOT NULL,
    disclosure_mode TEXT NOT NULL,
    title TEXT NOT NULL,
    summary TEXT NOT NULL,
    image_url TEXT NOT NULL,
    avatar_url TEXT NOT NULL,
    author_name TEXT NOT NULL,
    metrics TEXT NOT NULL,
    created_at INTEGER NOT NULL
))sql");
    // AUTOINCREMENT never hands out a number twice, so ordering by it gives the order of
    // insertion. The unique pair in `share_events` lets two links use the same client event id,
    // but not one link twice.
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS share_links (
    share_id INTEGER PRIMARY KEY AUTOINCREMENT,
    token TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    target_type TEXT NOT NULL,
    target_id INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS share_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    share_id INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    event_type TEXT NOT NULL,
    share_mode TEXT NOT NULL,
    client_event_id TEXT NOT NULL,
    recorded_at INTEGER NOT NULL,
    UNIQUE (share_id, client_event_id)
))sql");
}

bool Shares::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM shares LIMIT 1");
    return !row.next();
}

void Shares::add(const ShareRecord &s, qint64 now)
{
    // A plain INSERT: a second share with a token already stored breaks the primary key and
    // doesn't replace the first.
    m_db.prepare("INSERT INTO shares (token, target_type, target_id, status, disclosure_mode, "
                 "title, summary, image_url, avatar_url, author_name, metrics, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bindAll(s.token, s.targetType, s.targetId, s.status, s.disclosureMode, s.title, s.summary,
                 s.imageUrl, s.avatarUrl, s.authorName, s.metricsJson, now)
        .run();
}

std::optional<ShareRecord> Shares::byToken(const QString &token) const
{
    auto row = m_db.prepare("SELECT token, target_type, target_id, status, disclosure_mode, "
                            "title, summary, image_url, avatar_url, author_name, metrics "
                            "FROM shares WHERE token = ?1");
    row.bindAll(token);
    if (!row.next())
        return std::nullopt;
    // Filled by position, so the SELECT list, these indexes and the members of `ShareRecord` must
    // keep the same order.
    return ShareRecord{row.text(0), row.text(1), row.integer(2), row.text(3),
                       row.text(4), row.text(5), row.text(6),    row.text(7),
                       row.text(8), row.text(9), row.text(10)};
}

qint64 Shares::create(const ShareRecord &share, qint64 userId, qint64 now)
{
    add(share, now);
    m_db.prepare("INSERT INTO share_links (token, user_id, target_type, target_id, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(share.token, userId, share.targetType, share.targetId, now)
        .run();
    // Must come right after the `share_links` insert: `add` inserts a row too, and the number
    // wanted is the link's.
    return m_db.lastInsertId();
}

namespace {
// Ends in a space so that a clause can be appended; `createdOf` reads the columns by this order.
const char kCreatedColumns[] =
    "SELECT share_id, token, user_id, target_type, target_id, created_at FROM share_links ";

CreatedShareLink createdOf(Statement &row)
{
    return CreatedShareLink{row.integer(0), row.text(1),    row.integer(2),
                            row.text(3),    row.integer(4), row.integer(5)};
}
} // namespace

std::optional<CreatedShareLink> Shares::created(qint64 shareId) const
{
    // The joined text lives until the end of this statement, so the pointer stays valid while
    // `prepare` runs.
    auto row = m_db.prepare((QByteArray(kCreatedColumns) + "WHERE share_id = ?1").constData());
    row.bindAll(shareId);
    if (!row.next())
        return std::nullopt;
    return createdOf(row);
}

QList<CreatedShareLink> Shares::allCreated() const
{
    auto row = m_db.prepare((QByteArray(kCreatedColumns) + "ORDER BY share_id").constData());
    QList<CreatedShareLink> links;
    while (row.next())
        links.append(createdOf(row));
    return links;
}

bool Shares::recordEvent(const ShareEventRecord &event)
{
    // Looking first turns a repeat into false instead of a broken constraint. The first report
    // wins: "a1" for link 7 gives true, "a1" for link 7 again gives false and changes nothing, and
    // "a1" for link 8 gives true.
    auto seen =
        m_db.prepare("SELECT 1 FROM share_events WHERE share_id = ?1 AND client_event_id = ?2");
    seen.bindAll(event.shareId, event.clientEventId);
    if (seen.next())
        return false;
    m_db.prepare("INSERT INTO share_events (share_id, user_id, event_type, share_mode, "
                 "client_event_id, recorded_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(event.shareId, event.userId, event.eventType, event.shareMode, event.clientEventId,
                 event.recordedAt)
        .run();
    return true;
}

QList<ShareEventRecord> Shares::events() const
{
    // Ordered by the row's own id, as `recorded_at` is whatever time the caller passed.
    auto row = m_db.prepare("SELECT share_id, user_id, event_type, share_mode, client_event_id, "
                            "recorded_at FROM share_events ORDER BY id");
    QList<ShareEventRecord> events;
    while (row.next())
        events.append(ShareEventRecord{row.integer(0), row.integer(1), row.text(2), row.text(3),
                                       row.text(4), row.integer(5)});
    return events;
}

} // namespace orvat::standin
