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

// The milliseconds of each frame of a scripted scroll, and of its parts.
struct ScrollFrames
{
    std::vector<double> frames;
    // The bar's move: the scroll itself, with what it does at once.
    std::vector<double> moves;
    // The events the move posted (layouts, polish, queued calls), all of them.
    std::vector<double> posted;
    std::vector<double> paints;
    // The window's own repaint, served after each frame and not counted: the
    // frame's paint stands for it (at scale 1 it paints the same rows again).
    std::vector<double> windowRepaints;
};

// Top to bottom and back in steps of a sixth of the viewport (at least 60 px).
// A frame: the bar moves, every event posted since is processed, and the
// viewport paints. `afterFrame` runs after each frame, untimed.
ScrollFrames scriptedScroll(QScrollBar &bar, QWidget &viewport, qreal ratio,
                            const std::function<void()> &afterFrame = {});
// The frames' milliseconds alone.
std::vector<double> scrollTopBottomTop(QScrollBar &bar, QWidget &viewport, qreal ratio,
                                       const std::function<void()> &afterFrame = {});

// The 95th percentile against one frame at 60 Hz, and the worst frame.
void reportScrollFrames(const std::vector<double> &frames, qreal ratio);

} // namespace orvat::bench
