#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The messaging services joined to the IM side: the encrypted chat cache
// behind the IM client's cache, and the alert sounds on the IM client's
// events and the connection state, with the account's sound switch, quiet
// hours and group and friend mutes behind the alert rules.
std::vector<Override> chatWiring();

} // namespace orvat
