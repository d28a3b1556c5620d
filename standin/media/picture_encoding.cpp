/*
 * Encodes an image in memory as JPEG; when that save fails, the same buffer is emptied and rewound
 * before the PNG is written.
 */
#include "picture_encoding.h"

#include <QBuffer>

namespace orvat::standin {

PaintedMedia encodeJpegOrPng(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "JPEG", quality))
        return {bytes, QStringLiteral("image/jpeg")};
    bytes.clear();
    buffer.seek(0);
    image.save(&buffer, "PNG");
    return {bytes, QStringLiteral("image/png")};
}

} // namespace orvat::standin
