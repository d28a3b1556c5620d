#pragma once

#include <QtGlobal>

class QColor;
class QPainter;
class QRectF;

namespace orvat {

// While it lives, `painter` draws the kit's glyphs on their 24 by 24 design
// grid, scaled onto the largest square centred in `box`: antialiased, a
// round-capped and round-joined `color` stroke of `strokeWidth` (in grid
// units), no fill. The painter's state comes back when it goes.
class GlyphGrid
{
public:
    GlyphGrid(QPainter &painter, const QRectF &box, const QColor &color, qreal strokeWidth);
    ~GlyphGrid();

    GlyphGrid(const GlyphGrid &) = delete;
    GlyphGrid &operator=(const GlyphGrid &) = delete;

private:
    QPainter &m_painter;
};

} // namespace orvat
