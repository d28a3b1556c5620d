#pragma once

#include <QColor>
#include <QIcon>

namespace orvat {

// The companion pages' app-bar refresh mark: an open ring with its arrow
// head, drawn at the sizes an icon button asks for.
QIcon companionRefreshIcon(const QColor &color);

} // namespace orvat
