#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvat {

// The icons of the main tab bar, drawn as paths on a 24-unit grid so they
// stay sharp at any size and device pixel ratio: an outline for a tab at
// rest, a filled shape for the selected one.
enum class PrimaryTabGlyph { Home, Discover, Groups, Messages, Mine, ArrowForward };
enum class GlyphStyle { Outlined, Filled };

void paintPrimaryTabGlyph(QPainter &painter, PrimaryTabGlyph glyph, GlyphStyle style,
                          const QRectF &box, const QColor &color);

} // namespace orvat
