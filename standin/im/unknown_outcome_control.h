#pragma once

#include "http/endpoint_context.h"

#include <functional>

namespace orvat::standin {

// The test control that leaves an account's next IM operation with an
// unknown outcome: body {"phone", `flag`: bool}. `leave` tells the IM
// service (the account's IM user, the flag); the answer echoes both.
Reply leaveNextOutcomeUnknown(EndpointContext &context, const RouteContext &route, const char *flag,
                              const std::function<void(const QString &imUserId, bool)> &leave);

} // namespace orvat::standin
