#pragma once

#include "media_store.h"

#include <QSize>
#include <QString>
#include <optional>

namespace orvat::standin {

// What a seeded picture shows: a landscape for photos and covers, a figure
// for avatars.
enum class SeedPictureKind { Photo, Cover, Avatar };

// The sizes a service serves: photos 1080 px on their long side (in the
// shapes of kSeedPhotoShapes), square avatars, wide covers.
inline constexpr int kSeedPhotoSide = 1080;
inline constexpr QSize kSeedAvatarSize{400, 400};
inline constexpr QSize kSeedCreatorCoverSize{1080, 526}; // the homepage's 39:19
inline constexpr QSize kSeedCommunityCoverSize{1080, 600};
inline constexpr QSize kSeedBannerSize{1080, 495};
// The longer side of a photo's thumbnail, what list cells load.
inline constexpr int kSeedThumbnailSide = 360;

// Photo shapes, very tall and very wide among them.
inline constexpr QSize kSeedPhotoShapes[] = {{810, 1080}, {1080, 810}, {1080, 1080}, {360, 1080},
                                             {216, 1080}, {1080, 216}, {1080, 360},  {608, 1080},
                                             {1080, 608}, {831, 1080}};

struct SeedPicture
{
    QString assetId;
    int width = 0;
    int height = 0;
};

// Stores a demo picture of `size` (`seed` picks its colours and shapes, so the
// same seed paints the same picture). Only its recipe is stored; the picture
// is painted on its first read.
SeedPicture addSeedPicture(MediaStore &media, qint64 ownerId, int seed, QSize size,
                           SeedPictureKind kind, qint64 now);

// Stores the thumbnail of the photo addSeedPicture stores with the same
// owner, seed and size: the same picture with its longer side
// kSeedThumbnailSide. Its asset id.
QString addSeedThumbnail(MediaStore &media, qint64 ownerId, int seed, QSize size, qint64 now);

// Paints a seeded picture's recipe as a JPEG (PNG where JPEG cannot be
// written); none for any other text. The world's media store paints with it.
std::optional<PaintedMedia> paintSeedRecipe(const QString &recipe);

} // namespace orvat::standin
