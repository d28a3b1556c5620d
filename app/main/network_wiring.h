#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The REST client joined to the areas above it: a refreshed user goes to the
// current user, a refused refresh signs out through the termination
// coordinator, and main-page reads go through the display cache.
std::vector<Override> networkWiring();

} // namespace orvat
