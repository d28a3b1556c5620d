#pragma once

#include "image_request.h"

#include <QByteArray>
#include <QImage>

namespace orvat {

// A decoded image, or why there is none.
struct DecodedImage
{
    QImage image;
    QString error;

    bool ok() const { return !image.isNull(); }
};

// Decode at the size decodedImageSize() gives, in the orientation the image
// asks for, in a format that paints fast. Safe on any thread; the loader runs
// them on the thread pool, never on the UI thread.
DecodedImage decodeImageBytes(const QByteArray &bytes, QSize bound, DecodeFit fit);
DecodedImage decodeImageFile(const QString &path, QSize bound, DecodeFit fit);

} // namespace orvat
