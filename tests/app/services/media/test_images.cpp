#include "test_images.h"

#include "loopback_https_server.h"

#include <QBuffer>
#include <QImage>

namespace orvat::test {

QByteArray pngBytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray cacheableImageResponse(const QByteArray &body)
{
    return LoopbackHttpsServer::response(
        200, body, LoopbackHttpsServer::Framing::ContentLength,
        "Content-Type: image/png\r\nCache-Control: public, max-age=3600\r\n");
}

} // namespace orvat::test
