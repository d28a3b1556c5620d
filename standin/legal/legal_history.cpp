/*
 * Stores consents as rows of `legal_consents` and reads them back in pages, newest first. The row
 * id serves as both sort key and cursor, so records added between two requests do not shift the
 * older pages.
 */
#include "legal_history.h"

#include "world/database.h"

namespace orvat::standin {

LegalHistory::LegalHistory(Database &db)
    : m_db(db)
{}

void LegalHistory::record(qint64 userId, const QString &eventId, const QString &purpose,
                          const QString &releaseId, const Json &documents, qint64 acceptedAt)
{
    // On a uniqueness conflict the insert is skipped, so the first record keeps its documents and
    // time.
    m_db.prepare("INSERT OR IGNORE INTO legal_consents (user_id, event_id, purpose, release_id, "
                 "documents, accepted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(userId, eventId, purpose, releaseId, QString::fromUtf8(toJsonBytes(documents)),
                 acceptedAt)
        .run();
}

LegalHistory::Page LegalHistory::page(qint64 userId, std::optional<qint64> before) const
{
    auto rows = m_db.prepare(
        "SELECT id, event_id, purpose, release_id, documents, accepted_at FROM legal_consents "
        "WHERE user_id = ?1 AND id < ?2 ORDER BY id DESC LIMIT ?3");
    // One row more than a page is fetched, only to learn whether older records exist. With ids 25
    // to 1, the first page holds 25 to 6 and sets `nextBefore` to 6; the next asks for `id < 6`
    // and gets 5 to 1.
    rows.bindAll(userId, before.value_or(std::numeric_limits<qint64>::max()), kPageSize + 1);
    Page page;
    while (rows.next()) {
        if (page.items.size() == kPageSize) {
            page.nextBefore = page.items.last().id;
            break;
        }
        page.items.append({rows.integer(0), rows.text(1), rows.text(2), rows.text(3),
                           parseJson(rows.text(4).toUtf8()), rows.integer(5)});
    }
    return page;
}

} // namespace orvat::standin
