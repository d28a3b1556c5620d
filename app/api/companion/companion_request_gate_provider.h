#pragma once

#include "app/api/client/network_client_provider.h"

namespace orvat {

// The companion gate as the app's HTTP client takes it: at the Admission
// stage, reading the session, the termination barrier and the companion
// status through the Ref of the client's build. Once that build has ended
// every guarded request is refused.
AreaInterceptor companionRequestGateInterceptor();

} // namespace orvat
