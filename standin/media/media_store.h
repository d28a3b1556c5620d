#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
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

// A picture painted from a recipe, and the type of its bytes.
struct PaintedMedia
{
    QByteArray bytes;
    QString mimeType;
};

// Paints what a recipe describes; none for a text it does not know.
using MediaPainter = std::function<std::optional<PaintedMedia>(const QString &recipe)>;

// Uploaded images, kept in the world's database. Seeded pictures are stored
// as recipes and painted on their first read (then kept), so a fresh world
// is made quickly and small.
class MediaStore
{
public:
    explicit MediaStore(Database &db, MediaPainter painter = {});

    // Stores the image under a new random asset id and returns it.
    QString add(qint64 ownerId, const QString &purpose, const QString &mimeType,
                const QByteArray &bytes, qint64 now);
    // Stores a picture to be painted from `recipe` when first read; its type
    // is what the painter makes (`mimeType` until then).
    QString addPainted(qint64 ownerId, const QString &purpose, const QString &mimeType,
                       const QString &recipe, qint64 now);
    // The asset, painted first when it is a recipe not yet painted. A recipe
    // the painter cannot paint reads as no asset.
    std::optional<MediaAsset> find(const QString &assetId) const;
    // The recipe a painted asset was stored with.
    std::optional<QString> recipeOf(const QString &assetId) const;
    // Who stored the asset and its type, without painting it.
    std::optional<qint64> ownerOf(const QString &assetId) const;
    std::optional<QString> mimeTypeOf(const QString &assetId) const;

private:
    Database &m_db;
    MediaPainter m_painter;
};

} // namespace orvat::standin
