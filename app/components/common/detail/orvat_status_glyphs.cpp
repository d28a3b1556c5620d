/*
 * Draws a glyph in two passes on the shared grid, stroked lines first and filled dots second,
 * because lines need a pen without a fill and dots a fill without a pen. Either path may be empty,
 * in which case that pass draws nothing.
 */
#include "orvat_status_glyphs.h"

#include "glyph_grid.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

// Returns the stroked part of a glyph. A glyph made up of separate lines uses one moveTo() for
// each, which keeps the lines unconnected.
QPainterPath strokePath(OrvatStatusGlyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case OrvatStatusGlyph::Check:
        path.moveTo(5, 12.5);
        path.lineTo(10, 17.5);
        path.lineTo(19, 7);
        break;
    case OrvatStatusGlyph::Cross:
        path.moveTo(6.5, 6.5);
        path.lineTo(17.5, 17.5);
        path.moveTo(17.5, 6.5);
        path.lineTo(6.5, 17.5);
        break;
    case OrvatStatusGlyph::Exclamation:
        // The stem stops well above the dot: at a stroke width of 2 its round cap ends at 14.5 and
        // the dot begins at 17.2.
        path.moveTo(12, 5);
        path.lineTo(12, 13.5);
        break;
    case OrvatStatusGlyph::Info:
        path.moveTo(12, 10.5);
        path.lineTo(12, 18);
        break;
    case OrvatStatusGlyph::Warning:
        path.moveTo(12, 3.5);
        path.lineTo(21.5, 20);
        path.lineTo(2.5, 20);
        // Draws the third side and joins the corner at the top; the mark inside then starts as a
        // subpath of its own.
        path.closeSubpath();
        path.moveTo(12, 9.5);
        path.lineTo(12, 13.5);
        break;
    case OrvatStatusGlyph::ChevronLeft:
        path.moveTo(14.5, 6);
        path.lineTo(8.5, 12);
        path.lineTo(14.5, 18);
        break;
    case OrvatStatusGlyph::ChevronRight:
        path.moveTo(9.5, 6);
        path.lineTo(15.5, 12);
        path.lineTo(9.5, 18);
        break;
    case OrvatStatusGlyph::ChevronDown:
        path.moveTo(7, 9.5);
        path.lineTo(12, 14.5);
        path.lineTo(17, 9.5);
        break;
    // Has no lines; dotPath() supplies the whole glyph.
    case OrvatStatusGlyph::MoreVertical:
        break;
    }
    return path;
}

// Dots drawn filled: the points of exclamation marks and the "i", the three of "more".
QPainterPath dotPath(OrvatStatusGlyph glyph, qreal strokeWidth)
{
    QPainterPath path;
    // Dots are 1.3 times as wide as the line, so they grow with it: a stroke width of 2 gives a
    // radius of 1.3.
    const qreal r = strokeWidth * 0.65;
    switch (glyph) {
    case OrvatStatusGlyph::Exclamation:
        path.addEllipse(QPointF(12, 18.5), r, r);
        break;
    case OrvatStatusGlyph::Info:
        path.addEllipse(QPointF(12, 6), r, r);
        break;
    case OrvatStatusGlyph::Warning:
        // Smaller than the other dots to fit inside the triangle. At a stroke width of 2 it spans
        // about 15.7 to 17.9, clear of the base line at 20.
        path.addEllipse(QPointF(12, 16.8), r * 0.85, r * 0.85);
        break;
    case OrvatStatusGlyph::MoreVertical:
        // These dots have a fixed radius of 2, so the stroke width does not change this glyph.
        for (const qreal y : {5.5, 12.0, 18.5})
            path.addEllipse(QPointF(12, y), 2, 2);
        break;
    default:
        break;
    }
    return path;
}

} // namespace

void paintOrvatStatusGlyph(QPainter &painter, OrvatStatusGlyph glyph, const QRectF &box,
                           const QColor &color, qreal strokeWidth)
{
    const GlyphGrid grid(painter, box, color, strokeWidth);
    painter.drawPath(strokePath(glyph));
    // With the pen still set, each dot would grow by half the stroke width all round.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(dotPath(glyph, strokeWidth));
}

} // namespace orvat
