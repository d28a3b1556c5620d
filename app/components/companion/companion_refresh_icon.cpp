/*
 * Draws the shared refresh glyph as an icon in the caller's colour.
 */
#include "companion_refresh_icon.h"

#include "app/components/common/detail/orvat_glyphs.h"

namespace orvat {

QIcon companionRefreshIcon(const QColor &color)
{
    return orvatGlyphIcon(OrvatGlyph::Refresh, color);
}

} // namespace orvat
