#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// Everything the module root joins across the layers: the REST client's
// hooks and interceptors (network_wiring.h), the sign-out's clean-up
// (account_state_wiring.h), the chat cache and alert sounds on the IM side
// (chat_wiring.h), the notification clicks' way to the window
// (host_window.h) and the help page's opener and purpose proofs
// (feedback_wiring.h). The root scope starts with these; a test of the
// joined app takes them, or the part it needs.
std::vector<Override> appWiring();

} // namespace orvat
