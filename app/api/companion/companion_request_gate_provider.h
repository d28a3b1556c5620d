#pragma once

#include "companion_request_gate.h"
#include "framework/state/ref.h"

namespace orvat {

// The companion gate of the REST client built by `ref`'s provider, reading
// the session, the termination barrier and the companion status through it.
// Once that build has ended every guarded request is refused.
CompanionRequestGate companionRequestGateFor(Ref ref);

} // namespace orvat
