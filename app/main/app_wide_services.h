#pragma once

#include "framework/state/provider_container.h"

#include <vector>

namespace orvat {

// Starts the app-wide services, in the order they must exist from the first
// frame, and keeps them alive as long as the returned subscriptions live.
// Their changes reach no widget: they run on their own. The one list of them:
// a subsystem that lands joins it at its place with one line.
std::vector<ProviderSubscription> listenAppWideServices(ProviderContainer &container);

} // namespace orvat
