#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace orvat {

// The line glyphs of the help and feedback page, drawn as paths so they stay
// sharp at any device pixel ratio.
enum class HelpFeedbackGlyph {
    ChevronDown, // a drop-down mark; an FAQ tile that opens
    ChevronUp,   // an open FAQ tile
    Close,       // clear a search, remove a screenshot
    Plus,        // add a screenshot
    Check,       // a ticked box
};

// Draws `glyph` fitted into `box` in `color`, lines `stroke` wide.
void paintHelpFeedbackGlyph(QPainter &painter, HelpFeedbackGlyph glyph, const QRectF &box,
                            const QColor &color, qreal stroke = 1.6);

// The glyph as an icon, drawn at every size and pixel ratio asked.
QIcon helpFeedbackGlyphIcon(HelpFeedbackGlyph glyph, const QColor &color);

} // namespace orvat
