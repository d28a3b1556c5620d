#include "orvat_glyphs.h"

#include "glyph_grid.h"
#include "painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

// Paths on a 24-unit grid, stroked about 2 units wide with round ends.
QPainterPath glyphPath(OrvatGlyph glyph)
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
        path.moveTo(15.3, 15.3);
        path.lineTo(20, 20);
        break;
    case OrvatGlyph::Eye:
    case OrvatGlyph::EyeOff:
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
    }
    return path;
}

// The eye's curves are finer than the arrows.
qreal strokeWidthOf(OrvatGlyph glyph)
{
    return glyph == OrvatGlyph::Eye || glyph == OrvatGlyph::EyeOff ? 1.8 : 2.0;
}

} // namespace

void paintOrvatGlyph(QPainter &painter, OrvatGlyph glyph, const QRectF &box, const QColor &color)
{
    const GlyphGrid grid(painter, box, color, strokeWidthOf(glyph));
    painter.drawPath(glyphPath(glyph));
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
