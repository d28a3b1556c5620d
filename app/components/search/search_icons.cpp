/*
 * Draws small icons with QPainter instead of loading them from image files. `searchIcon` renders
 * the chosen shape twice through `drawn`, at ratios 1 and 2, and `paint` holds the shapes
 * themselves. All shapes share one 24 by 24 coordinate space whatever the pixel size.
 */
#include "search_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvat {

namespace {

// Side in logical units; the coordinates in `paint` assume it, so changing it alone would crop or
// shift the shapes.
constexpr int kSide = 24;

void paint(QPainter &p, SearchIcon icon, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case SearchIcon::clear:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(4, 4, 16, 16));
        // The cross is white whatever `color` is, since `color` already fills the disc beneath it.
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    case SearchIcon::remove:
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    // The braces give the path its own scope; without them later case labels would jump past its
    // initialisation.
    case SearchIcon::clearAll: {
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        QPainterPath can;
        can.moveTo(7, 7);
        can.lineTo(8, 19.5);
        can.lineTo(16, 19.5);
        can.lineTo(17, 7);
        p.drawPath(can);
        p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16.5));
        p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16.5));
        break;
    }
    case SearchIcon::hot: {
        QPainterPath flame;
        flame.moveTo(12, 3);
        flame.cubicTo(17, 8, 19, 11, 18, 15);
        flame.cubicTo(17, 19, 14, 21, 12, 21);
        flame.cubicTo(9, 21, 6, 19, 6, 15);
        flame.cubicTo(6, 12, 8, 10, 9, 8);
        flame.cubicTo(10, 10, 10, 11, 11, 12);
        // Returns to the starting point (12, 3), which closes the filled outline.
        flame.cubicTo(12, 9, 12, 6, 12, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(flame);
        break;
    }
    case SearchIcon::history:
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawLine(QPointF(12, 8), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15, 14));
        break;
    }
}

QPixmap drawn(SearchIcon icon, const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(kSide, kSide) * ratio);
    // Must be set before the painter is opened. At ratio 2 the pixmap has 48 by 48 pixels, yet the
    // painter still works in 24 by 24 units.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the shape goes on top.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, icon, color);
    return pixmap;
}

} // namespace

QIcon searchIcon(SearchIcon icon, const QColor &color)
{
    QIcon out;
    out.addPixmap(drawn(icon, color, 1));
    out.addPixmap(drawn(icon, color, 2));
    return out;
}

} // namespace orvat
