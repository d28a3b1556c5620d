#pragma once

#include <QColor>

// Measures of the window that every page shares.
namespace orvat::OrvatLayout {

// On a window wider than this, every page (its app bar, its content and the
// tab bar of the main shell) and the sheets and pages pushed over it keep one
// centred column this wide; the window's sides show the backdrop.
inline constexpr int contentColumnWidth = 720;
// A wide window's sides of the pages.
inline constexpr QColor windowBackdrop{0xF1, 0xF0, 0xEC};

} // namespace orvat::OrvatLayout
