#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of service-person replacements (served with --control).
//
//   POST /control/companion/bookings/{id}/replacement {phone}: the platform
//        proposes that the account of `phone` takes over the rest of a
//        booked or running order; answers the replacement as that account
//        reads it.
//   GET  /control/companion/replacements/{id}/code: the handover code the
//        buyer was last shown ({code}, 404 when none).
void addCompanionReplacementControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
