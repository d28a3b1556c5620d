/*
 * Draws a glyph by choosing its path and stroking it while a GlyphGrid is set up on the painter.
 * The broken picture is built here, the refresh glyph comes from the shared set.
 */
#include "image_glyphs.h"

#include "app/components/common/detail/glyph_grid.h"
#include "app/components/common/detail/orvat_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

// The two halves of a picture frame split by a zig-zag crack, a sun and hills.
QPainterPath brokenImagePath()
{
    QPainterPath path;
    path.moveTo(11.6, 3.5);
    path.lineTo(5.5, 3.5);
    path.quadTo(3, 3.5, 3, 6);
    path.lineTo(3, 18);
    path.quadTo(3, 20.5, 5.5, 20.5);
    path.lineTo(10.6, 20.5);
    path.lineTo(9.6, 16.2);
    path.lineTo(11.8, 12);
    path.lineTo(9.9, 7.8);
    path.closeSubpath();

    // The right edge of the crack repeats the left one 2.2 units further right (2.6 at the top),
    // so the gap stays nearly even.
    path.moveTo(14.2, 3.5);
    path.lineTo(18.5, 3.5);
    path.quadTo(21, 3.5, 21, 6);
    path.lineTo(21, 18);
    path.quadTo(21, 20.5, 18.5, 20.5);
    path.lineTo(12.8, 20.5);
    path.lineTo(11.8, 16.2);
    path.lineTo(14, 12);
    path.lineTo(12.1, 7.8);
    path.closeSubpath();

    path.addEllipse(QPointF(6.8, 8.2), 1.4, 1.4);
    path.moveTo(3.4, 16.4);
    path.lineTo(6.6, 13.2);
    path.lineTo(9.8, 16.2);
    // The hills stop at x 9.8 and resume at 12.6, which keeps the crack open.
    path.moveTo(12.6, 15.2);
    path.lineTo(15.6, 12.2);
    path.lineTo(20.6, 17.2);
    return path;
}

} // namespace

void paintImageGlyph(QPainter &painter, ImageGlyph glyph, const QRectF &box, const QColor &color,
                     qreal strokeWidth)
{
    // Named so that it lives until drawPath has run.
    const GlyphGrid grid(painter, box, color, strokeWidth);
    painter.drawPath(glyph == ImageGlyph::BrokenImage ? brokenImagePath()
                                                      : orvatGlyphPath(OrvatGlyph::Refresh));
}

} // namespace orvat
