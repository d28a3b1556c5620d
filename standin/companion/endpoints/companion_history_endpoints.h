#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// A service person's own segments under /api/v1/companion/provider/history:
// the list (pages of 20 under a signed cursor), one segment, and an appeal on
// it (one open at a time).
void addCompanionHistoryRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
