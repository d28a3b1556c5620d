/*
 * Asks the paint engine's device for its ratio first and the painter's own device second, and
 * answers 1 when the painter has neither.
 */
#include "paint_pixel_ratio.h"

#include <QPaintEngine>
#include <QPainter>

namespace orvat {

qreal paintPixelRatio(const QPainter &painter)
{
    if (const QPaintEngine *engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace orvat
