#include "share_poster_renderer.h"

#include "app/services/media/qr_image_saver.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace orvat {

namespace {

// Qt maps a PNG quality of 80 to zlib level 1.
constexpr int kPngQuality = 80;

} // namespace

QByteArray renderSharePosterPng(const SharePosterContent &content)
{
    QByteArray png;
    {
        QImage image(kSharePosterSize * kSharePosterPngScale, QImage::Format_RGB32);
        if (!image.isNull()) {
            {
                QPainter painter(&image);
                painter.scale(kSharePosterPngScale, kSharePosterPngScale);
                paintSharePoster(painter, content);
            }
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Light compression: the file is a little larger, the encode
            // several times faster than zlib's default.
            if (!image.save(&buffer, "PNG", kPngQuality))
                png.clear();
        }
        // The 6 MB image ends here, before the bytes go anywhere.
    }
    if (png.isEmpty())
        throw QrImageSaveException(QStringLiteral("海报生成失败，请稍后重试"),
                                   "share poster png not produced");
    return png;
}

} // namespace orvat
