#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace orvat {

// Where a window's content of `size` goes so that the whole window, the
// content and the window manager's `margins` (title bar, borders), lies inside
// `available` (a screen's area without panels), centred in it. The content
// keeps its size where it fits and shrinks only where the screen is too small.
QRect centredInScreen(const QSize &size, const QRect &available, const QMargins &margins = {});

} // namespace orvat
