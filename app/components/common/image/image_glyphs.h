#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvat {

// Line glyphs of the image widgets, drawn as paths on a 24-unit grid so they
// stay sharp at any size and device pixel ratio.
enum class ImageGlyph {
    BrokenImage, // a cracked picture: an image that is not there
    Refresh,     // the kit's refresh glyph (OrvatGlyph::Refresh): load again
};

// Draws `glyph` fitted into `box` in `color`; `strokeWidth` is in grid units.
void paintImageGlyph(QPainter &painter, ImageGlyph glyph, const QRectF &box, const QColor &color,
                     qreal strokeWidth = 1.6);

} // namespace orvat
