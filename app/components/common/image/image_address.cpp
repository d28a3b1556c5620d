#include "image_address.h"

#include "app/constants/optimized_image_assets.h"

#include <QDir>
#include <QUrl>

namespace orvat {

ImageAddress resolveImageAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};

    if (trimmed.startsWith(QLatin1String("assets/"))) {
        // A packaged path never climbs out of the assets folder.
        if (QDir::cleanPath(trimmed) != trimmed)
            return {};
        return {ImageAddress::Kind::Asset, OptimizedImageAssets::resolve(trimmed)};
    }

    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    if (scheme == QLatin1String("http") && url.host() == QLatin1String(kTestObjectStorageHost)) {
        // "http" is the first four characters of the trimmed text.
        return {ImageAddress::Kind::Remote, QStringLiteral("https") + trimmed.mid(4)};
    }
    return {ImageAddress::Kind::Remote, trimmed};
}

} // namespace orvat
