/*
 * Paints the two states of the agreement mark on a painter the caller lends; the box gives only
 * the centre, as both sizes are fixed.
 */
#include "auth_glyphs.h"

#include "auth_style.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

void paintAgreementMark(QPainter &painter, const QRectF &box, bool ticked)
{
    // The painter is the caller's, so the pen, brush and hint changed here are undone by
    // restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = box.center();
    if (ticked) {
        // 18 * 0.5 * 0.9 gives a radius of 8.1.
        const qreal radius = 18 * 0.5 * 0.9; // the check circle's own inset
        painter.setPen(Qt::NoPen);
        painter.setBrush(AuthStyle::accent);
        painter.drawEllipse(centre, radius, radius);
        QPainterPath check;
        // The points are fractions of the radius; y grows downwards, so the second one is the
        // check's lowest.
        check.moveTo(centre + QPointF(-radius * 0.45, 0.02 * radius));
        check.lineTo(centre + QPointF(-radius * 0.1, radius * 0.36));
        check.lineTo(centre + QPointF(radius * 0.48, -radius * 0.3));
        QPen pen(Qt::white, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        // A radius of 5.95, so the ring is smaller than the ticked circle.
        const qreal radius = 14 * 0.5 * 0.85;
        painter.setPen(QPen(AuthStyle::agreementUnticked, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

} // namespace orvat
