#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvat {

// Line glyphs of the kit's transient surfaces (toast marks, dialog icons,
// choice marks, picker and menu controls), drawn as paths on a 24-unit grid so
// they stay sharp at any size and device pixel ratio.
enum class OrvatStatusGlyph {
    Check,
    Cross,
    Exclamation,
    Info,
    Warning, // an exclamation mark in a triangle
    ChevronLeft,
    ChevronRight,
    ChevronDown,
    MoreVertical,
};

// Draws `glyph` fitted into `box` in `color`; `strokeWidth` is in grid units.
void paintOrvatStatusGlyph(QPainter &painter, OrvatStatusGlyph glyph, const QRectF &box,
                           const QColor &color, qreal strokeWidth = 2.0);

} // namespace orvat
