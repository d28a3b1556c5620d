#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The shell's Messages tab joined to the message centre: its badge counts
// the unread conversations and the message centre's four counters, and a
// tap on it refreshes those counters.
std::vector<Override> messageTabWiring();

} // namespace orvat
