#pragma once

#include <QIcon>

namespace orvat {

// The line glyphs of the pin banner and list: a pin, a list and an unpin
// (a pin struck through).
QIcon pinGlyphIcon(const QColor &color);
QIcon pinListGlyphIcon(const QColor &color);
QIcon unpinGlyphIcon(const QColor &color);

} // namespace orvat
