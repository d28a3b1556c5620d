#pragma once

// The scripted scroll of the list benches: what a frame is, how the list is
// scrolled and how the frames are judged, so that every list is measured alike.

#include <QtGlobal>
#include <functional>
#include <vector>

class QScrollBar;
class QWidget;

namespace orvat::bench {

// One frame on a screen of scale `ratio`: `viewport` paints into an image.
void paintFrame(QWidget &viewport, qreal ratio);

// Top to bottom and back in steps of a sixth of the viewport (at least 60 px),
// each step one frame: the bar moves, layouts run and the viewport paints.
// `afterFrame` runs after each frame, untimed. The frames' milliseconds.
std::vector<double> scrollTopBottomTop(QScrollBar &bar, QWidget &viewport, qreal ratio,
                                       const std::function<void()> &afterFrame = {});

// The 95th percentile against one frame at 60 Hz, and the worst frame.
void reportScrollFrames(const std::vector<double> &frames, qreal ratio);

} // namespace orvat::bench
