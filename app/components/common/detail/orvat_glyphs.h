#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace orvat {

// The app's own line glyphs, drawn as paths so they stay sharp at any size and
// device pixel ratio.
enum class OrvatGlyph {
    Back,
    Search,
    Eye,     // a password is shown
    EyeOff,  // a password is hidden
    Refresh, // an open ring with its arrow head: load again
};

// The glyph's path on its 24 by 24 grid, for painters that stroke it their way.
QPainterPath orvatGlyphPath(OrvatGlyph glyph);

// Draws `glyph` fitted into `box` (a square works best) in `color`.
void paintOrvatGlyph(QPainter &painter, OrvatGlyph glyph, const QRectF &box, const QColor &color);

// The glyph as an icon, for widgets that take a QIcon; drawn at the size asked.
QIcon orvatGlyphIcon(OrvatGlyph glyph, const QColor &color);

} // namespace orvat
