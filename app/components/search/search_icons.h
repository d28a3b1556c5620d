#pragma once

#include <QColor>
#include <QIcon>

namespace orvat {

// The small line icons of the search pages the kit's glyphs lack.
enum class SearchIcon { clear, remove, clearAll, hot, history };

// Drawn for device pixel ratios 1 and 2.
QIcon searchIcon(SearchIcon icon, const QColor &color);

} // namespace orvat
