#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The companion catalogue under /api/v1/companion and /api/v2/companion: the
// products, the buyer-offer pricing rules and the direct-demand options; the
// three kinds of quote; and the bookings made from a quote (a new order, a
// re-quote that replaces an order, a revision of a waiting order). Every write
// needs an "Idempotency-Key"; a repeated key answers the first result.
void addCompanionCatalogRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
