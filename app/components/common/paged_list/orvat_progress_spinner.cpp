#include "orvat_progress_spinner.h"

#include <QPainter>
#include <QPen>
#include <cmath>

namespace orvat {

namespace {

constexpr qreal turnSeconds = 1.4;   // one full turn of the arc's head
constexpr qreal breathSeconds = 1.3; // the arc grows and shrinks once
constexpr qreal shortestArc = 20;
constexpr qreal longestArc = 270;

void drawArc(QPainter &painter, const QRectF &box, qreal startDegrees, qreal spanDegrees,
             const QColor &color, qreal strokeWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = strokeWidth / 2;
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    // Qt counts angles anticlockwise from three o'clock in 1/16 degrees.
    painter.drawArc(ring, int(std::lround(-startDegrees * 16)),
                    int(std::lround(-spanDegrees * 16)));
    painter.restore();
}

} // namespace

void paintOrvatSpinner(QPainter &painter, const QRectF &box, std::chrono::nanoseconds elapsed,
                       const QColor &color, qreal strokeWidth)
{
    const qreal seconds = std::chrono::duration<qreal>(elapsed).count();
    // Starts half grown, so the first frame already reads as a spinner.
    const qreal breath = 0.5 - 0.5 * std::cos(2 * M_PI * (seconds / breathSeconds + 0.25));
    const qreal span = shortestArc + (longestArc - shortestArc) * breath;
    const qreal head = std::fmod(seconds / turnSeconds, 1.0) * 360 - 90;
    drawArc(painter, box, head, span, color, strokeWidth);
}

void paintOrvatPullArc(QPainter &painter, const QRectF &box, qreal progress, const QColor &color,
                       qreal strokeWidth)
{
    const qreal p = std::clamp(progress, 0.0, 1.0);
    if (p <= 0)
        return;
    drawArc(painter, box, -90 + 40 * p, std::max(1.0, longestArc * p), color, strokeWidth);
}

} // namespace orvat
