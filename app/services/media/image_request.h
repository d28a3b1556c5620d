#pragma once

#include <QSize>
#include <QString>

namespace orvat {

// How a decode bound applies to an image.
enum class DecodeFit {
    Within, // the decoded image fits inside the bound
    Cover,  // the decoded image covers the bound (it is cropped when shown)
};

// No image is decoded larger than this on its long side, whatever was asked.
inline constexpr int kMaxDecodedImageSide = 4096;

// One decoded variant of one image: where its bytes come from and the bound it
// is decoded to. Equal requests share their work and their cache entry.
struct ImageRequest
{
    // An absolute http(s) URL, or a resource path (":/assets/...").
    QString source;
    // In device pixels; a side of 0 or less is not bounded.
    QSize bound;
    DecodeFit fit = DecodeFit::Within;

    bool isResource() const { return source.startsWith(QLatin1Char(':')); }
    bool operator==(const ImageRequest &) const = default;
};

size_t qHash(const ImageRequest &request, size_t seed = 0);

// The pixel size an image of `natural` size is decoded to: the aspect ratio
// kept, never larger than `natural`, no side above kMaxDecodedImageSide, at
// least 1 by 1. An invalid `natural` gives an invalid size.
QSize decodedImageSize(QSize natural, QSize bound, DecodeFit fit);

} // namespace orvat
