#pragma once

#include <QMetaType>
#include <QPointF>

namespace orvat {

// One finished drag over a zoomable image.
struct ImageDragGesture
{
    int maxPointers = 1; // the most fingers down at once
    qreal startScale = 1.0;
    qreal endScale = 1.0;
    QPointF delta; // from the first touch to the last, in pixels
};

enum class SwipeMove { None, Next, Previous };

// Where a drag moves an album: a one-finger drag, not zoomed in at start or
// end (scale at most 1.01), at least 48 pixels sideways and more than 1.2
// times as far sideways as up or down; leftwards is the next image.
SwipeMove albumSwipeMove(const ImageDragGesture &gesture);

} // namespace orvat

Q_DECLARE_METATYPE(orvat::ImageDragGesture)
