/*
 * Stores each account's watermark policy and the publications that lead up to a post. A
 * publication is added under a prepare key, found again by its id or by that key, moved between
 * states and at last marked published with its post id and hash. Which state may follow which is
 * up to the caller, as the updates here do not look at the current one. Lists are kept as
 * comma-separated text.
 */
#include "post_publications.h"

#include "world/database.h"
#include "framework/crypto/secure_random.h"

namespace orvat::standin {

namespace {

// split() reverses this, so an item must not contain a comma or it would come back as two.
QString joined(const QStringList &list)
{
    return list.join(u',');
}

QStringList split(const QString &text)
{
    // Splitting an empty text would give a list holding one empty string, so an empty list needs
    // its own case.
    return text.isEmpty() ? QStringList() : text.split(u',');
}

// publicationOf() reads these by position, for example post_id as column 8, so the order here and
// the indexes there must change together.
const char *const kPublicationColumns =
    "id, user_id, prepare_key, request_hash, post_type, community_id, image_asset_ids, state, "
    "post_id, publish_hash";

// The row must already stand on a result, after next() has returned true.
PublicationRecord publicationOf(const Statement &row)
{
    PublicationRecord record;
    record.id = row.text(0);
    record.userId = row.integer(1);
    record.prepareKey = row.text(2);
    record.requestHash = row.text(3);
    record.postType = row.text(4);
    record.communityId = row.optionalInteger(5);
    record.imageAssetIds = split(row.text(6));
    record.state = row.text(7);
    record.postId = row.optionalInteger(8);
    record.publishHash = row.text(9);
    return record;
}

} // namespace

PostPublications::PostPublications(Database &db)
    : m_db(db)
{
    // An existing table is left as it is, so a column added to this text does not reach a database
    // that already has the table.
    m_db.exec("CREATE TABLE IF NOT EXISTS post_watermark_policies ("
              " user_id INTEGER PRIMARY KEY,"
              " enabled INTEGER NOT NULL,"
              " scopes TEXT NOT NULL,"
              " token TEXT NOT NULL,"
              " version INTEGER NOT NULL)");
    // The prepare key is unique per account: two accounts may use the same key, but one account
    // cannot add it twice. post_id may be null because a publication can exist before its post.
    m_db.exec("CREATE TABLE IF NOT EXISTS post_publications ("
              " id TEXT PRIMARY KEY,"
              " user_id INTEGER NOT NULL,"
              " prepare_key TEXT NOT NULL,"
              " request_hash TEXT NOT NULL,"
              " post_type TEXT NOT NULL,"
              " community_id INTEGER,"
              " image_asset_ids TEXT NOT NULL,"
              " state TEXT NOT NULL,"
              " post_id INTEGER,"
              " publish_hash TEXT NOT NULL DEFAULT '',"
              " UNIQUE (user_id, prepare_key))");
}

std::optional<WatermarkPolicyRecord> PostPublications::policy(qint64 userId) const
{
    auto row = m_db.prepare("SELECT enabled, scopes, token, version FROM post_watermark_policies "
                            "WHERE user_id = ?1");
    row.bindAll(userId);
    // No result means that no policy was ever saved, which differs from a saved policy that is
    // switched off.
    if (!row.next())
        return std::nullopt;
    return WatermarkPolicyRecord{userId, row.flag(0), split(row.text(1)), row.text(2),
                                 row.integer(3)};
}

// Each save makes a new token, "wm-" and 24 hex digits from 12 random bytes, even if the settings
// stay the same. The version starts at 1 and grows by one per save.
WatermarkPolicyRecord PostPublications::savePolicy(qint64 userId, bool enabled,
                                                   const QStringList &scopes)
{
    // Read before the write, because the replace below removes the old row and its version with
    // it.
    const std::optional<WatermarkPolicyRecord> current = policy(userId);
    WatermarkPolicyRecord next{userId, enabled, scopes,
                               QStringLiteral("wm-") +
                                   QString::fromLatin1(SecureRandom::bytes(12).toHex()),
                               current ? current->version + 1 : 1};
    m_db.prepare("INSERT OR REPLACE INTO post_watermark_policies "
                 "(user_id, enabled, scopes, token, version) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(userId, enabled, joined(scopes), next.token, next.version)
        .run();
    return next;
}

// A plain insert, so a repeated id or prepare key is refused by the table and does not overwrite
// the earlier publication. The bound values must follow the order of the column list.
void PostPublications::add(const PublicationRecord &r)
{
    m_db.prepare("INSERT INTO post_publications (id, user_id, prepare_key, request_hash, "
                 "post_type, community_id, image_asset_ids, state, post_id, publish_hash) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll(r.id, r.userId, r.prepareKey, r.requestHash, r.postType, r.communityId,
                 joined(r.imageAssetIds), r.state, r.postId, r.publishHash)
        .run();
}

std::optional<PublicationRecord> PostPublications::find(const QString &id) const
{
    // Only fixed text is joined here; the id is bound as a value.
    const QByteArray sql =
        QByteArray("SELECT ") + kPublicationColumns + " FROM post_publications WHERE id = ?1";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(id);
    if (!row.next())
        return std::nullopt;
    return publicationOf(row);
}

std::optional<PublicationRecord> PostPublications::byPrepareKey(qint64 userId,
                                                                const QString &key) const
{
    const QByteArray sql = QByteArray("SELECT ") + kPublicationColumns +
                           " FROM post_publications WHERE user_id = ?1 AND prepare_key = ?2";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(userId, key);
    // The unique constraint on account and key allows one row at most, so the first is the answer.
    if (!row.next())
        return std::nullopt;
    return publicationOf(row);
}

// An id without a row changes nothing and gives the caller no sign of it.
void PostPublications::setState(const QString &id, const QString &state)
{
    m_db.prepare("UPDATE post_publications SET state = ?2 WHERE id = ?1").bindAll(id, state).run();
}

// State, post id and hash change in one statement, so no reader finds a row newly published
// without its post.
void PostPublications::markPublished(const QString &id, qint64 postId, const QString &publishHash)
{
    m_db.prepare("UPDATE post_publications SET state = 'published', post_id = ?2, "
                 "publish_hash = ?3 WHERE id = ?1")
        .bindAll(id, postId, publishHash)
        .run();
}

} // namespace orvat::standin
