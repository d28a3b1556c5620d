#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The companion orders under /api/v1/companion and /api/v2/companion: the
// lists (buyer, provider and available scopes, by status group, a page at a
// time under a signed cursor), one order, its payment attempts, trip changes
// and cancellation requests, the on-site contact grants, and every booking
// action. Every write needs an "Idempotency-Key"; a repeated key answers the
// first result.
void addCompanionBookingRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
