#pragma once

#include <QColor>
#include <QIcon>

namespace orvat {

// The companion pages' app-bar refresh mark: the kit's refresh glyph.
QIcon companionRefreshIcon(const QColor &color);

} // namespace orvat
