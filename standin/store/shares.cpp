#include "shares.h"

#include "database.h"

namespace orvat::standin {

Shares::Shares(Database &db)
    : m_db(db)
{}

void Shares::add(const ShareRecord &s, qint64 now)
{
    m_db.prepare("INSERT INTO shares (token, target_type, target_id, status, disclosure_mode, "
                 "title, summary, image_url, avatar_url, author_name, metrics, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bindAll(s.token, s.targetType, s.targetId, s.status, s.disclosureMode, s.title,
                 s.summary, s.imageUrl, s.avatarUrl, s.authorName, s.metricsJson, now)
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
    return ShareRecord{row.text(0), row.text(1), row.integer(2), row.text(3), row.text(4),
                       row.text(5), row.text(6),    row.text(7), row.text(8), row.text(9),
                       row.text(10)};
}

} // namespace orvat::standin
