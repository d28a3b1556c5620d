/*
 * Builds PNG pictures in memory and wraps image bytes in an HTTP answer, so the media tests need
 * no picture files. Both picture functions paint a QImage and encode it through a QBuffer into the
 * returned array.
 */
#include "test_images.h"

#include "loopback_https_server.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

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

QByteArray scenicPngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x8E, 0xC5, 0xE8));
    sky.setColorAt(1, QColor(0xF4, 0xE3, 0xC3));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF6, 0xC2, 0x5B));
    // The shorter side sets the sun's radius, so it stays a circle in any shape: 400x200 gives 200
    // * 0.12 = 24.
    const qreal unit = std::min(size.width(), size.height());
    painter.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.3), unit * 0.12,
                        unit * 0.12);
    QPainterPath hills;
    hills.moveTo(0, size.height() * 0.7);
    hills.cubicTo(size.width() * 0.3, size.height() * 0.5, size.width() * 0.6, size.height() * 0.85,
                  size.width(), size.height() * 0.62);
    // Runs down to both bottom corners so that the fill covers everything below the ridge.
    hills.lineTo(size.width(), size.height());
    hills.lineTo(0, size.height());
    painter.setBrush(QColor(0x3A, 0x7D, 0x5C));
    painter.drawPath(hills);
    // Ends painting on the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray cacheableImageResponse(const QByteArray &body)
{
    // The disk cache test relies on these headers: its second loader must not ask the server
    // again.
    return LoopbackHttpsServer::response(
        200, body, LoopbackHttpsServer::Framing::ContentLength,
        "Content-Type: image/png\r\nCache-Control: public, max-age=3600\r\n");
}

} // namespace orvat::test
