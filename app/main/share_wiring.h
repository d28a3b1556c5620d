#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The pages the share sheet's chat and poster choices open, filled in here
// because they live above the components that show the sheet.
std::vector<Override> shareWiring();

} // namespace orvat
