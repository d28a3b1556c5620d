/*
 * Finds the layer that overlay surfaces go to and keeps one clock per layer. The clock sits in a
 * holder object parented to the layer, made on first use and found again by object name, so
 * setting and reading it reach the same holder, which dies with the layer.
 */
#include "orvat_overlay_context.h"

#include "app/components/common/detail/clock_animation.h"
#include "framework/routing/overlay_layer.h"

#include <QWidget>

namespace orvat {

namespace {

class OverlayClockHolder : public QObject
{
public:
    using QObject::QObject;
    AnimationClock clock;
};

OverlayClockHolder *holderOf(OverlayLayer *layer)
{
    const QString name = QStringLiteral("orvat-overlay-clock");
    for (QObject *child : layer->children()) {
        if (child->objectName() == name)
            if (auto *holder = dynamic_cast<OverlayClockHolder *>(child))
                return holder;
    }
    auto *holder = new OverlayClockHolder(layer);
    holder->setObjectName(name);
    return holder;
}

} // namespace

OverlayLayer *rootOverlayLayer(const QWidget *widget)
{
    OverlayLayer *outermost = nullptr;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Each hit replaces the one before, so the layer found highest up the parent chain wins.
        if (auto *layer = w->findChild<OverlayLayer *>(QString(), Qt::FindDirectChildrenOnly))
            outermost = layer;
    }
    return outermost;
}

Clock &overlayClock(OverlayLayer *layer)
{
    return holderOf(layer)->clock.get();
}

void setOverlayClock(OverlayLayer *layer, Clock *clock)
{
    holderOf(layer)->clock.set(clock);
}

} // namespace orvat
