#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// GET /companion/bookings: the account's orders as buyer or as service
// person, a page at a time under a signed cursor.
void addCompanionBookingRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
