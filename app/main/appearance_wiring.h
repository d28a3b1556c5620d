#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// Profile appearance joined across the layers: the diagnostics report and its
// reset read the appearance editor's recent read failures.
std::vector<Override> appearanceWiring();

} // namespace orvat
