/*
 * Stores images under random ids, either with their bytes or with a recipe from which the bytes
 * are painted later. A painted asset starts as a row without bytes, and the first `find()` that
 * needs them calls the painter and saves the result. The small lookups at the end read single
 * columns and do not trigger painting.
 */
#include "media_store.h"

#include "world/database.h"
#include "framework/crypto/secure_random.h"

namespace orvat::standin {

MediaStore::MediaStore(Database &db, MediaPainter painter)
    : m_db(db)
    , m_painter(std::move(painter))
{}

QString MediaStore::add(qint64 ownerId, const QString &purpose, const QString &mimeType,
                        const QByteArray &bytes, qint64 now)
{
    // Sixteen random bytes give 32 lower-case hex digits.
    const QString assetId = QString::fromLatin1(SecureRandom::bytes(16).toHex());
    // `bindAll` fills the first four placeholders; the blob and the time are then bound by their
    // numbers.
    m_db.prepare("INSERT INTO media (asset_id, owner_id, purpose, mime_type, bytes, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(assetId, ownerId, purpose, mimeType)
        .bindBlob(5, bytes)
        .bind(6, now)
        .run();
    return assetId;
}

QString MediaStore::addPainted(qint64 ownerId, const QString &purpose, const QString &mimeType,
                               const QString &recipe, qint64 now)
{
    // Both rows belong together: a media row left without its recipe would stay empty, with
    // nothing to paint it from.
    Database::Transaction transaction(m_db);
    const QString assetId = add(ownerId, purpose, mimeType, QByteArray(), now);
    m_db.prepare("INSERT INTO media_recipes (asset_id, recipe) VALUES (?1, ?2)")
        .bindAll(assetId, recipe)
        .run();
    transaction.commit();
    return assetId;
}

std::optional<MediaAsset> MediaStore::find(const QString &assetId) const
{
    auto row = m_db.prepare(
        "SELECT m.asset_id, m.owner_id, m.purpose, m.mime_type, m.bytes, r.recipe FROM media m "
        "LEFT JOIN media_recipes r ON r.asset_id = m.asset_id WHERE m.asset_id = ?1");
    row.bind(1, assetId);
    if (!row.next())
        return std::nullopt;
    MediaAsset asset{row.text(0), row.integer(1), row.text(2), row.text(3), row.blob(4)};
    const std::optional<QString> recipe = row.optionalText(5);
    // Empty bytes mean "not painted yet", but only when a recipe exists; without one the asset is
    // returned as stored.
    if (!asset.bytes.isEmpty() || !recipe)
        return asset;
    const std::optional<PaintedMedia> painted = m_painter ? m_painter(*recipe) : std::nullopt;
    // A failed painting looks like an unknown asset to the caller. Nothing is written, so the next
    // `find()` tries again.
    if (!painted || painted->bytes.isEmpty())
        return std::nullopt;
    asset.bytes = painted->bytes;
    asset.mimeType = painted->mimeType;
    // Saving the result means later calls return at the check above without painting. The type is
    // saved too, since the painter may produce another one than was declared.
    m_db.prepare("UPDATE media SET bytes = ?2, mime_type = ?3 WHERE asset_id = ?1")
        .bindAll(assetId)
        .bindBlob(2, asset.bytes)
        .bind(3, asset.mimeType)
        .run();
    return asset;
}

// The recipe row stays after painting, so this still answers for painted assets; assets stored
// through `add()` alone have none.
std::optional<QString> MediaStore::recipeOf(const QString &assetId) const
{
    auto row = m_db.prepare("SELECT recipe FROM media_recipes WHERE asset_id = ?1");
    row.bind(1, assetId);
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

std::optional<qint64> MediaStore::ownerOf(const QString &assetId) const
{
    auto row = m_db.prepare("SELECT owner_id FROM media WHERE asset_id = ?1");
    row.bind(1, assetId);
    if (!row.next())
        return std::nullopt;
    return row.integer(0);
}

// For a painted asset this is the declared type until the first successful `find()`, and the
// painter's type from then on.
std::optional<QString> MediaStore::mimeTypeOf(const QString &assetId) const
{
    auto row = m_db.prepare("SELECT mime_type FROM media WHERE asset_id = ?1");
    row.bind(1, assetId);
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

} // namespace orvat::standin
