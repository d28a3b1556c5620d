#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the service messages (served with --control):
//
//   POST /control/companion/bookings/{id}/messages {text, phone?}: the
//        account writes to the order's channel under the same rules as the
//        REST call; `phone` defaults to the order's service person. Answers
//        the stored message.
void addCompanionMessageControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
