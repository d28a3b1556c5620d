/*
 * Paints a row of rounded bars in which the active one is wider, and gives the row's total width.
 */
#include "guide_progress.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr qreal activeWidth = 22;
constexpr qreal inactiveWidth = 8;
constexpr qreal height = 5;
constexpr qreal gap = 5;
constexpr qreal radius = 10;
} // namespace

qreal GuideProgress::width(qreal scale)
{
    // At scale 1 this is 22 + 16 + 10 = 48, whichever segment is active.
    return (activeWidth + (segments - 1) * inactiveWidth + (segments - 1) * gap) * scale;
}

void GuideProgress::paint(QPainter &painter, QPointF origin, int activeSegment, qreal scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    qreal x = origin.x();
    for (int i = 0; i < segments; ++i) {
        const bool on = i == activeSegment;
        const QRectF segment(x, origin.y(), (on ? activeWidth : inactiveWidth) * scale,
                             height * scale);
        painter.setBrush(on ? active : inactive);
        // Capped at half the height, 2.5 at scale 1, which gives the bars fully round ends.
        const qreal r = std::min(radius * scale, segment.height() / 2);
        painter.drawRoundedRect(segment, r, r);
        // Starts from the real right edge, since widths differ.
        x = segment.right() + gap * scale;
    }
    painter.restore();
}

} // namespace orvat
