/*
 * Makes image requests usable as hash keys and computes the size an image is decoded to.
 */
#include "image_request.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace orvat {

// Must cover no field that operator== ignores, or equal requests could land in different buckets.
size_t qHash(const ImageRequest &request, size_t seed)
{
    return qHashMulti(seed, request.source, request.bound.width(), request.bound.height(),
                      static_cast<int>(request.fit));
}

QSize decodedImageSize(QSize natural, QSize bound, DecodeFit fit)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        return {};
    const qreal width = natural.width();
    const qreal height = natural.height();
    const bool boundedWidth = bound.width() > 0;
    const bool boundedHeight = bound.height() > 0;

    // For 4000 by 3000 in a 200 by 200 bound the ratios are 0.05 and 0.067: Within gives 200 by
    // 150, Cover 267 by 200.
    qreal scale = 1.0;
    if (boundedWidth && boundedHeight) {
        const qreal sx = bound.width() / width;
        const qreal sy = bound.height() / height;
        scale = fit == DecodeFit::Cover ? std::max(sx, sy) : std::min(sx, sy);
    } else if (boundedWidth) {
        scale = bound.width() / width;
    } else if (boundedHeight) {
        scale = bound.height() / height;
    }
    scale = std::min(scale, 1.0);
    scale = std::min(scale, kMaxDecodedImageSide / std::max(width, height));

    // Thin images would round to zero: 10000 by 1 becomes 4096 by 1.
    return {std::max(1, int(std::lround(width * scale))),
            std::max(1, int(std::lround(height * scale)))};
}

} // namespace orvat
