#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace orvat {

// The three-segment progress mark of guide pages 2 to 4: the segment of the
// page is longer and dark green, the others short and pale.
struct GuideProgress
{
    static constexpr int segments = 3;
    static inline const QColor active{0x2D, 0x5A, 0x3F};
    static inline const QColor inactive{0xE5, 0xE9, 0xE6};

    // `activeSegment` 0 to 2; `origin` top left, in device pixels of `scale`.
    static void paint(QPainter &painter, QPointF origin, int activeSegment, qreal scale);
    static qreal width(qreal scale);
};

} // namespace orvat
