#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The benefits reads under /api/v1/companion and /api/v2/companion: the
// account's service coupons a page at a time under a signed cursor, and the
// account summary.
void addCompanionBenefitRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
