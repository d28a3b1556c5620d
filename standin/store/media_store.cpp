/*
 * Keeps image bytes and their description together in one database row, under an id drawn at
 * random when the image is added. That id is the key find() looks up, and an unknown one gives
 * nothing rather than an error.
 */
#include "media_store.h"

#include "database.h"
#include "framework/crypto/secure_random.h"

namespace orvat::standin {

MediaStore::MediaStore(Database &db)
    : m_db(db)
{}

QString MediaStore::add(qint64 ownerId, const QString &purpose, const QString &mimeType,
                        const QByteArray &bytes, qint64 now)
{
    const QString assetId = QString::fromLatin1(SecureRandom::bytes(16).toHex());
    // bindAll fills parameters 1 to 4; the image goes through bindBlob so that it is stored as raw
    // bytes, not as text.
    m_db.prepare("INSERT INTO media (asset_id, owner_id, purpose, mime_type, bytes, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(assetId, ownerId, purpose, mimeType)
        .bindBlob(5, bytes)
        .bind(6, now)
        .run();
    return assetId;
}

std::optional<MediaAsset> MediaStore::find(const QString &assetId) const
{
    auto row = m_db.prepare(
        "SELECT asset_id, owner_id, purpose, mime_type, bytes FROM media WHERE asset_id = ?1");
    row.bind(1, assetId);
    if (!row.next())
        return std::nullopt;
    return MediaAsset{row.text(0), row.integer(1), row.text(2), row.text(3), row.blob(4)};
}

} // namespace orvat::standin
