#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

struct MediaAsset
{
    QString assetId; // 32 lower-case hex digits
    qint64 ownerId = 0;
    QString purpose;
    QString mimeType;
    QByteArray bytes;
};

// Uploaded images, kept in the world's database.
class MediaStore
{
public:
    explicit MediaStore(Database &db);

    // Stores the image under a new random asset id and returns it.
    QString add(qint64 ownerId, const QString &purpose, const QString &mimeType,
                const QByteArray &bytes, qint64 now);
    std::optional<MediaAsset> find(const QString &assetId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
