/*
 * Describes the pin icons as line paths with coordinates from 4 to 20. Each path goes through
 * glyph, which passes paintedIcon a callback that sets up a GlyphGrid and strokes the path in the
 * icon's colour.
 */
#include "pin_glyphs.h"

#include "app/components/common/detail/glyph_grid.h"
#include "app/components/common/detail/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

QPainterPath pinPath()
{
    QPainterPath p;
    p.moveTo(9, 4);
    p.lineTo(15, 4);
    p.moveTo(10, 4);
    p.lineTo(10, 10);
    p.lineTo(7, 14);
    p.lineTo(17, 14);
    p.lineTo(14, 10);
    p.lineTo(14, 4);
    p.moveTo(12, 14);
    p.lineTo(12, 20);
    return p;
}

QIcon glyph(QPainterPath path, const QColor &color)
{
    // The path is captured by value, so the callback does not depend on glyph's argument staying
    // alive.
    return paintedIcon(
        [path](QPainter &painter, const QRectF &box, const QColor &stroke) {
            const GlyphGrid grid(painter, box, stroke, 1.8);
            painter.drawPath(path);
        },
        color);
}

} // namespace

QIcon pinGlyphIcon(const QColor &color)
{
    return glyph(pinPath(), color);
}

QIcon pinListGlyphIcon(const QColor &color)
{
    QPainterPath p;
    for (const int y : {6, 12, 18}) {
        p.moveTo(4, y);
        p.lineTo(5, y);
        p.moveTo(9, y);
        p.lineTo(20, y);
    }
    return glyph(p, color);
}

QIcon unpinGlyphIcon(const QColor &color)
{
    // Reuses the pin's outline, so a change to pinPath shows in both icons.
    QPainterPath p = pinPath();
    p.moveTo(4, 4);
    p.lineTo(20, 20);
    return glyph(p, color);
}

} // namespace orvat
