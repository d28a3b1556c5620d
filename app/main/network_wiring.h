#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The REST client joined to the areas above it: a refreshed user goes to the
// current user, a refused refresh signs out through the termination
// coordinator, main-page reads go through the display cache, and the areas'
// interceptors join the chain (the companion gate, the diagnostic recorder,
// the comment presentation).
std::vector<Override> networkWiring();

} // namespace orvat
