/*
 * Turns a finished drag into an album step, or none for other gestures.
 */
#include "image_swipe.h"

#include <cmath>

namespace orvat {

namespace {
constexpr qreal kMaxUnzoomedScale = 1.01;
constexpr qreal kMinDistance = 48;
constexpr qreal kSidewaysRatio = 1.2;
} // namespace

SwipeMove albumSwipeMove(const ImageDragGesture &gesture)
{
    if (gesture.maxPointers != 1 || gesture.startScale > kMaxUnzoomedScale ||
        gesture.endScale > kMaxUnzoomedScale)
        return SwipeMove::None;
    const qreal dx = gesture.delta.x();
    const qreal dy = gesture.delta.y();
    // A move of (-60, 40) passes, as 60 exceeds 1.2 × 40 = 48; (-60, 55) does not, needing more
    // than 66.
    if (std::abs(dx) < kMinDistance || std::abs(dx) <= kSidewaysRatio * std::abs(dy))
        return SwipeMove::None;
    return dx < 0 ? SwipeMove::Next : SwipeMove::Previous;
}

} // namespace orvat
