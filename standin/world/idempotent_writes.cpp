/*
 * Remembers the answer to a write under the account and its key, together with a hash of the
 * request. find() returns both and compares nothing, so telling a true retry from a key reused for
 * another request is up to the caller.
 */
#include "idempotent_writes.h"

#include "database.h"

namespace orvat::standin {

IdempotentWrites::IdempotentWrites(Database &db)
    : m_db(db)
{}

std::optional<IdempotentWrites::Entry> IdempotentWrites::find(qint64 userId,
                                                              const QString &key) const
{
    auto row = m_db.prepare("SELECT request_hash, response FROM idempotent_writes "
                            "WHERE user_id = ?1 AND idempotency_key = ?2");
    row.bindAll(userId, key);
    if (!row.next())
        return std::nullopt;
    return Entry{row.text(0), row.text(1).toUtf8()};
}

void IdempotentWrites::remember(qint64 userId, const QString &key, const QString &requestHash,
                                const QByteArray &response, qint64 now)
{
    // The answer is kept as text and turned back into UTF-8 by find(), which preserves the bytes
    // as long as they are valid UTF-8, as JSON is.
    m_db.prepare("INSERT INTO idempotent_writes (user_id, idempotency_key, request_hash, "
                 "response, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(userId, key, requestHash, QString::fromUtf8(response), now)
        .run();
}

} // namespace orvat::standin
