/*
 * Paints up to two layers, the disc first and the ring over it, and leaves its last pen and brush
 * set on the painter.
 */
#include "round_button_backdrop.h"

#include "app/constants/orvat_colors.h"

#include <QPainter>

namespace orvat {

void paintRoundButtonBackdrop(QPainter &painter, const QRectF &circle, bool lit, bool down,
                              bool ring)
{
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, down ? 0.10 : 0.05));
        painter.drawEllipse(circle);
    }
    if (ring) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-unit pen is centred on its path, so an inset of 1 puts its outer edge exactly on
        // the circle.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

} // namespace orvat
