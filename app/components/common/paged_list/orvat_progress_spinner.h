#pragma once

#include <QColor>
#include <QRectF>
#include <chrono>

class QPainter;

namespace orvat {

// One frame of the kit's indeterminate progress spinner: an arc that turns and
// grows and shrinks, `elapsed` after it started, fitted into `box`.
void paintOrvatSpinner(QPainter &painter, const QRectF &box, std::chrono::nanoseconds elapsed,
                       const QColor &color, qreal strokeWidth);

// The growing arc of a pull that is `progress` (0 to 1) of the way to a refresh.
void paintOrvatPullArc(QPainter &painter, const QRectF &box, qreal progress, const QColor &color,
                       qreal strokeWidth);

} // namespace orvat
