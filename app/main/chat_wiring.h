#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The messaging services joined to the IM side: the encrypted chat cache
// behind the IM client's cache, and the alert sounds on the IM client's
// events and the connection state.
std::vector<Override> chatWiring();

} // namespace orvat
