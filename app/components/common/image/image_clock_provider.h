#pragma once

#include "framework/async/clock.h"
#include "framework/state/provider.h"

#include <memory>

class QWidget;

namespace orvat {

// The clock the image widgets fade, spin and time long presses on. Tests
// override it with their VirtualClock.
std::shared_ptr<Clock> makeImageClock(Ref &ref);
inline const Provider<std::shared_ptr<Clock>> imageClockProvider(makeImageClock);

// The clock for `widget`: its container's, or a system clock of its own when
// the widget is in no ProviderScope.
std::shared_ptr<Clock> imageClockFor(const QWidget *widget);

} // namespace orvat
