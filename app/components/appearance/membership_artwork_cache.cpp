/*
 * Keeps artwork at two levels: decoded images in a static hash that drops nothing, and scaled
 * pixmaps in QPixmapCache, which may evict them. An evicted pixmap is rebuilt from the decoded
 * image without reading the file again. The hash has no lock, so calls belong on the GUI thread.
 */
#include "membership_artwork_cache.h"

#include "app/constants/optimized_image_assets.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

namespace orvat::MembershipArtworkCache {

QImage source(const QString &assetPath)
{
    static QHash<QString, QImage> decoded;
    const auto found = decoded.constFind(assetPath);
    if (found != decoded.constEnd())
        return *found;
    QImageReader reader(OptimizedImageAssets::resourcePath(assetPath));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed read is stored too, as a null image, so missing artwork is not tried again at each
    // paint.
    decoded.insert(assetPath, image);
    return image;
}

QPixmap scaled(const QString &assetPath, QSize logicalSize, qreal dpr)
{
    if (logicalSize.isEmpty())
        return {};
    const QString key = QStringLiteral("membership:%1:%2x%3@%4")
                            .arg(assetPath)
                            .arg(logicalSize.width())
                            .arg(logicalSize.height())
                            .arg(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QImage image = source(assetPath);
    if (image.isNull())
        return {};
    // Scaled in device pixels: 72x72 at ratio 1.5 becomes 108x108, and the ratio set below makes
    // it draw as 72x72 again.
    pixmap = QPixmap::fromImage(
        image.scaled(logicalSize * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace orvat::MembershipArtworkCache
