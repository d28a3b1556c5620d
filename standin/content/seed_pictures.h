#pragma once

#include <QSize>
#include <QString>

namespace orvat::standin {

class MediaStore;

struct SeedPicture
{
    QString assetId;
    int width = 0;
    int height = 0;
};

// Paints a demo picture (a gradient, a few shapes and a caption band with
// `caption`, of which digits, "#", "/", "X" and blanks are drawn) and stores it
// as a small JPEG (PNG where JPEG cannot be written). `seed` picks colours and
// shapes, so the same seed paints the same picture.
SeedPicture paintSeedPicture(MediaStore &media, qint64 ownerId, int seed, QSize size,
                             const QString &caption, qint64 now);

// The longer side of a picture's thumbnail.
inline constexpr int kSeedThumbnailSide = 160;

// Stores a scaled copy of the stored picture (its longer side
// kSeedThumbnailSide) as a JPEG and returns its asset id; empty when the
// picture is unknown or cannot be read.
QString addSeedThumbnail(MediaStore &media, const QString &assetId, qint64 now);

} // namespace orvat::standin
