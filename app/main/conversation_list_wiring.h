#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The conversation list joined to what refreshes it from elsewhere: the
// guard lifecycle's runs and the offline display's fresher copies.
std::vector<Override> conversationListWiring();

} // namespace orvat
