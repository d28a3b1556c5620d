#include "primary_tab_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

constexpr qreal strokeWidth = 1.8;

QPainterPath house()
{
    QPainterPath path;
    path.moveTo(12, 3.2);
    path.lineTo(20.5, 10.2);
    path.lineTo(20.5, 20.5);
    path.lineTo(14.5, 20.5);
    path.lineTo(14.5, 14.5);
    path.lineTo(9.5, 14.5);
    path.lineTo(9.5, 20.5);
    path.lineTo(3.5, 20.5);
    path.lineTo(3.5, 10.2);
    path.closeSubpath();
    return path;
}

QPainterPath compass(GlyphStyle style)
{
    QPainterPath path;
    path.addEllipse(QPointF(12, 12), 9, 9);
    QPainterPath needle;
    needle.moveTo(15.8, 8.2);
    needle.lineTo(13.6, 13.6);
    needle.lineTo(8.2, 15.8);
    needle.lineTo(10.4, 10.4);
    needle.closeSubpath();
    if (style == GlyphStyle::Filled)
        return path.subtracted(needle);
    path.addPath(needle); // both outlines
    return path;
}

QPainterPath person(QPointF head, qreal headRadius, qreal shoulderTop, qreal left, qreal right,
                    qreal bottom)
{
    QPainterPath path;
    path.addEllipse(head, headRadius, headRadius);
    QPainterPath body;
    body.moveTo(left, bottom);
    body.cubicTo(left, shoulderTop, right, shoulderTop, right, bottom);
    body.closeSubpath();
    path.addPath(body);
    return path;
}

QPainterPath bubble()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(3, 4, 18, 13.5), 4.5, 4.5);
    QPainterPath tail;
    tail.moveTo(6.5, 16);
    tail.lineTo(6.5, 21);
    tail.lineTo(11.5, 16.5);
    tail.closeSubpath();
    return path.united(tail);
}

QPainterPath bubbleLines()
{
    QPainterPath path;
    path.moveTo(7.5, 9.5);
    path.lineTo(16.5, 9.5);
    path.moveTo(7.5, 13);
    path.lineTo(13.5, 13);
    return path;
}

QPainterPath arrow()
{
    QPainterPath path;
    path.moveTo(4.5, 12);
    path.lineTo(19, 12);
    path.moveTo(13, 6);
    path.lineTo(19, 12);
    path.lineTo(13, 18);
    return path;
}

QPainterPath shapeOf(PrimaryTabGlyph glyph, GlyphStyle style)
{
    switch (glyph) {
    case PrimaryTabGlyph::Home:
        return house();
    case PrimaryTabGlyph::Discover:
        return compass(style);
    case PrimaryTabGlyph::Groups: {
        QPainterPath path = person({9, 8}, 3.4, 11.5, 2.5, 15.5, 20);
        path.addPath(person({16.5, 8.5}, 2.8, 12.5, 14.5, 21.5, 19));
        return path;
    }
    case PrimaryTabGlyph::Messages:
        return bubble();
    case PrimaryTabGlyph::Mine:
        return person({12, 8}, 4.2, 12.5, 4, 20, 20.5);
    case PrimaryTabGlyph::ArrowForward:
        return arrow();
    }
    return {};
}

} // namespace

void paintPrimaryTabGlyph(QPainter &painter, PrimaryTabGlyph glyph, GlyphStyle style,
                          const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    const QPainterPath shape = shapeOf(glyph, style);
    QPen pen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (glyph == PrimaryTabGlyph::ArrowForward) {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    } else if (style == GlyphStyle::Filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape);
        if (glyph == PrimaryTabGlyph::Messages) {
            painter.setPen(QPen(Qt::white, strokeWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(bubbleLines());
        }
    } else {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        if (glyph == PrimaryTabGlyph::Messages)
            painter.drawPath(bubbleLines());
    }
    painter.restore();
}

} // namespace orvat
