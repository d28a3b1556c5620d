#pragma once

#include <QMargins>
#include <QRect>

namespace orvat {

// `frame` (a window's content rectangle) moved, and shrunk where it must be,
// so that it and the window's `margins` (title bar, borders) lie inside
// `available`, a screen's area without panels. A frame that fits is returned
// as it is; one that does not keeps as much of its size and place as it can.
QRect fitToScreen(const QRect &frame, const QRect &available, const QMargins &margins = {});

} // namespace orvat
