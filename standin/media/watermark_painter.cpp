/*
 * Stamps a mark onto a decoded copy of a picture and encodes it again. paintPublishedCopy first
 * decides whether there is anything to draw; drawMark then paints into the image in place. An
 * empty text skips the drawing and hands back the source bytes with an empty type.
 */
#include "watermark_painter.h"

#include "picture_encoding.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvat::standin {

namespace {

void drawMark(QImage &image, const QString &text)
{
    const qreal side = std::min(image.width(), image.height());
    // A shorter side of 1080 gives a margin of 27 and a 38 px font; at 100 both fall to their
    // minimums, 4 and 8.
    const qreal margin = std::max(side * 0.025, 4.0);
    const qreal fontSize = std::clamp(side * 0.035, 8.0, 48.0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Text needs a font database, which only a GUI application has; without
    // one the corner gets the mark's plate alone.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QRectF plate(image.width() - margin - fontSize * 6,
                           image.height() - margin - fontSize, fontSize * 6, fontSize);
        painter.fillRect(plate, QColor(255, 255, 255, 200));
        return;
    }
    const QString shown = QStringLiteral("水印：") + text;
    QFont font;
    font.setPixelSize(qRound(fontSize));
    font.setWeight(QFont::DemiBold);
    qreal width = QFontMetricsF(font).horizontalAdvance(shown);
    const qreal room = image.width() - 2 * margin;
    // Shrinks by the ratio of room to width, rounded down, then measures again because the
    // position below needs the new width.
    if (width > room && room > 0) {
        font.setPixelSize(std::max(1, int(fontSize * room / width)));
        width = QFontMetricsF(font).horizontalAdvance(shown);
    }
    const QFontMetricsF metrics(font);
    QPainterPath path;
    path.addText(
        QPointF(image.width() - margin - width, image.height() - margin - metrics.descent()), font,
        shown);
    // The outline goes first, so the white fill covers its inner half and the letters keep their
    // shape.
    painter.strokePath(path, QPen(QColor(0, 0, 0, 170), std::max(font.pixelSize() * 0.09, 1.0),
                                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, QColor(255, 255, 255, 235));
}

} // namespace

WatermarkedCopy paintPublishedCopy(const QByteArray &source, const QString &text)
{
    QImage image;
    if (!image.loadFromData(source))
        return {};
    if (text.isEmpty())
        return {source, QString()};
    // QPainter cannot paint on indexed images, and JPEG has no alpha to keep.
    image = image.convertToFormat(QImage::Format_RGB32);
    drawMark(image, text);
    PaintedMedia copy = encodeJpegOrPng(image, 88);
    return {std::move(copy.bytes), std::move(copy.mimeType)};
}

} // namespace orvat::standin
