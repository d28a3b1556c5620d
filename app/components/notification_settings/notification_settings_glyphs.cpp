/*
 * Draws the line icons of the settings pages from simple shapes. notificationGlyph() gives
 * paintedIcon() a callback that moves the origin to the corner of the box it receives and calls
 * drawGlyph(). That function works on a grid of 18 units, so shapes and stroke scale together.
 */
#include "notification_settings_glyphs.h"

#include "app/components/common/detail/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

void drawGlyph(QPainter &painter, NotificationGlyph glyph, const QColor &color, qreal side)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // For a side of 36 one unit is 2 pixels: the pen is 3.2 wide and 9 * u lands on 18, the
    // middle.
    const qreal u = side / 18.0;
    QPen pen(color, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case NotificationGlyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(9 * u, 2 * u);
        triangle.lineTo(16.5 * u, 15.5 * u);
        triangle.lineTo(1.5 * u, 15.5 * u);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(9 * u, 7 * u), QPointF(9 * u, 10.5 * u));
        // The round cap turns this point into a dot as wide as the stroke.
        painter.drawPoint(QPointF(9 * u, 13 * u));
        break;
    }
    case NotificationGlyph::sync: {
        const QRectF ring(2.5 * u, 2.5 * u, 13 * u, 13 * u);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arcs
        // cover 30 to 180 and 210 to 360 degrees, leaving two gaps of 30.
        painter.drawArc(ring, 30 * 16, 150 * 16);
        painter.drawArc(ring, 210 * 16, 150 * 16);
        painter.drawLine(QPointF(14.6 * u, 2.8 * u), QPointF(14.8 * u, 6 * u));
        painter.drawLine(QPointF(14.8 * u, 6 * u), QPointF(11.7 * u, 5.8 * u));
        // The second arrowhead is the first one turned half a circle about (9, 9): (14.6, 2.8)
        // becomes (3.4, 15.2).
        painter.drawLine(QPointF(3.4 * u, 15.2 * u), QPointF(3.2 * u, 12 * u));
        painter.drawLine(QPointF(3.2 * u, 12 * u), QPointF(6.3 * u, 12.2 * u));
        break;
    }
    case NotificationGlyph::sound: {
        QPainterPath speaker;
        speaker.moveTo(2.5 * u, 7 * u);
        speaker.lineTo(5.5 * u, 7 * u);
        speaker.lineTo(9.5 * u, 3.5 * u);
        speaker.lineTo(9.5 * u, 14.5 * u);
        speaker.lineTo(5.5 * u, 11 * u);
        speaker.lineTo(2.5 * u, 11 * u);
        speaker.closeSubpath();
        painter.drawPath(speaker);
        // Starting at -60 degrees and spanning 120 centres each wave on the horizontal, opening
        // away from the speaker.
        painter.drawArc(QRectF(8 * u, 6 * u, 6 * u, 6 * u), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(7 * u, 3.5 * u, 10 * u, 11 * u), -60 * 16, 120 * 16);
        break;
    }
    case NotificationGlyph::moon: {
        QPainterPath moon;
        moon.addEllipse(QRectF(2.5 * u, 2.5 * u, 13 * u, 13 * u));
        QPainterPath bite;
        bite.addEllipse(QRectF(7 * u, 0.5 * u, 11 * u, 11 * u));
        // Subtracting the disc shifted up and right leaves a crescent, outlined as a single path.
        painter.drawPath(moon.subtracted(bite));
        break;
    }
    case NotificationGlyph::device: {
        painter.drawRoundedRect(QRectF(4.5 * u, 1.8 * u, 9 * u, 14.4 * u), 2 * u, 2 * u);
        painter.drawLine(QPointF(7.8 * u, 13.3 * u), QPointF(10.2 * u, 13.3 * u));
        break;
    }
    }
}

} // namespace

QIcon notificationGlyph(NotificationGlyph glyph, const QColor &color)
{
    return paintedIcon(
        [glyph](QPainter &painter, const QRectF &box, const QColor &shade) {
            // The origin, pen, brush and render hint are changed below; restoring them keeps the
            // caller's painter as it was.
            painter.save();
            painter.translate(box.topLeft());
            // The shorter side keeps the drawing inside a box that is not square.
            drawGlyph(painter, glyph, shade, qMin(box.width(), box.height()));
            painter.restore();
        },
        color);
}

} // namespace orvat
