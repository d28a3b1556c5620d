/*
 * Stores share links with the texts and picture addresses shown for them, so a link is answered
 * from its own row without reading the target. The constructor makes the table, which is why the
 * other methods can rely on it.
 */
#include "shares.h"

#include "database.h"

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
}

bool Shares::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM shares LIMIT 1");
    return !row.next();
}

// The token is the primary key and this is a plain INSERT, so adding a token twice throws
// StoreError and keeps the first share.
void Shares::add(const ShareRecord &s, qint64 now)
{
    m_db.prepare("INSERT INTO shares (token, target_type, target_id, status, disclosure_mode, "
                 "title, summary, image_url, avatar_url, author_name, metrics, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bindAll(s.token, s.targetType, s.targetId, s.status, s.disclosureMode, s.title, s.summary,
                 s.imageUrl, s.avatarUrl, s.authorName, s.metricsJson, now)
        .run();
}

std::optional<ShareRecord> Shares::byToken(const QString &token) const
{
    // The status takes no part in the search: an expired or revoked share is returned too, and the
    // caller has to look at its status.
    auto row = m_db.prepare("SELECT token, target_type, target_id, status, disclosure_mode, "
                            "title, summary, image_url, avatar_url, author_name, metrics "
                            "FROM shares WHERE token = ?1");
    row.bindAll(token);
    if (!row.next())
        return std::nullopt;
    // The record is filled by position, so the SELECT must keep the field order of ShareRecord;
    // two swapped text columns would still compile.
    return ShareRecord{row.text(0), row.text(1), row.integer(2), row.text(3),
                       row.text(4), row.text(5), row.text(6),    row.text(7),
                       row.text(8), row.text(9), row.text(10)};
}

} // namespace orvat::standin
