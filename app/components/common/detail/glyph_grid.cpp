/*
 * Saves the painter's state and sets up the grid's transform and pen for as long as the object
 * lives.
 */
#include "glyph_grid.h"

#include <QPainter>

namespace orvat {

GlyphGrid::GlyphGrid(QPainter &painter, const QRectF &box, const QColor &color, qreal strokeWidth)
    : m_painter(painter)
{
    // The shorter side sets the scale: a 40 by 20 box at the origin gives a factor of 20/24 and a
    // grid starting at (10, 0).
    const qreal side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

GlyphGrid::~GlyphGrid()
{
    m_painter.restore();
}

} // namespace orvat
