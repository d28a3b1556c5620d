/*
 * Builds line glyphs as paths in grid coordinates and leaves scaling, pen and clean-up to
 * GlyphGrid. The icon route wraps the same painting call, so a glyph looks alike whether it is
 * painted directly or through a QIcon.
 */
#include "orvat_glyphs.h"

#include "glyph_grid.h"
#include "painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

// The eye's curves are finer than the arrows.
qreal strokeWidthOf(OrvatGlyph glyph)
{
    return glyph == OrvatGlyph::Eye || glyph == OrvatGlyph::EyeOff ? 1.8 : 2.0;
}

} // namespace

// Paths on a 24-unit grid, stroked about 2 units wide with round ends.
QPainterPath orvatGlyphPath(OrvatGlyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case OrvatGlyph::Back:
        path.moveTo(15, 4.5);
        path.lineTo(7.5, 12);
        path.lineTo(15, 19.5);
        break;
    case OrvatGlyph::Search:
        path.addEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        // The handle starts just outside the lens: this point is about 6.8 from the lens centre,
        // and the radius is 6.5.
        path.moveTo(15.3, 15.3);
        path.lineTo(20, 20);
        break;
    case OrvatGlyph::Eye:
    case OrvatGlyph::EyeOff:
        // Four curves go from the left corner over the top to the right one and back underneath.
        // EyeOff is the same eye with a diagonal stroke added.
        path.moveTo(2.5, 12);
        path.cubicTo(5, 7, 8.5, 5, 12, 5);
        path.cubicTo(15.5, 5, 19, 7, 21.5, 12);
        path.cubicTo(19, 17, 15.5, 19, 12, 19);
        path.cubicTo(8.5, 19, 5, 17, 2.5, 12);
        path.addEllipse(QPointF(12, 12), 3, 3);
        if (glyph == OrvatGlyph::EyeOff) {
            path.moveTo(4, 4);
            path.lineTo(20, 20);
        }
        break;
    case OrvatGlyph::Refresh: {
        // Three quarters of a turn from one o'clock, the head at its start.
        const QRectF ring(4.8, 4.8, 14.4, 14.4);
        path.arcMoveTo(ring, 60);
        // Qt measures angles counter-clockwise from three o'clock, so the arc runs from 60 to 350
        // degrees and leaves a gap of 70.
        path.arcTo(ring, 60, 290);
        // The arc's starting point, at radius 7.2 and 60 degrees: x is 12 + 7.2 * 0.5 = 15.6 and y
        // is about 5.76. Both strokes of the head meet there, so a change to the ring or its start
        // angle must be repeated here.
        const QPointF tip(15.6, 12 - 7.2 * 0.866);
        path.moveTo(tip + QPointF(-3.84, -1.44));
        path.lineTo(tip);
        path.lineTo(tip + QPointF(-0.96, 4.08));
        break;
    }
    }
    return path;
}

void paintOrvatGlyph(QPainter &painter, OrvatGlyph glyph, const QRectF &box, const QColor &color)
{
    // Has to stay alive until the path is drawn, since its destructor restores the painter.
    const GlyphGrid grid(painter, box, color, strokeWidthOf(glyph));
    painter.drawPath(orvatGlyphPath(glyph));
}

QIcon orvatGlyphIcon(OrvatGlyph glyph, const QColor &color)
{
    return paintedIcon(
        [glyph](QPainter &painter, const QRectF &box, const QColor &shade) {
            paintOrvatGlyph(painter, glyph, box, shade);
        },
        color);
}

} // namespace orvat
