#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The points mall under /api/v1/companion and /api/v2/companion: its items a
// page at a time, and buying one with points.
void addCompanionMallRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
