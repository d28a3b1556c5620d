#pragma once

class QWidget;

namespace orvat {

class Clock;
class OverlayLayer;

// The layer the kit's toasts, dialogs, sheets and menus go to: the outermost
// overlay layer around `widget` (the root navigator's), so they stay above
// anything a nested navigator shows. Null when there is none.
OverlayLayer *rootOverlayLayer(const QWidget *widget);

// The clock of the timers and animations of surfaces on `layer`: the one set
// with setOverlayClock(), else a system clock made for the layer.
Clock &overlayClock(OverlayLayer *layer);
// `clock` must outlive the layer, or be replaced (null restores the system
// clock) before it goes.
void setOverlayClock(OverlayLayer *layer, Clock *clock);

} // namespace orvat
