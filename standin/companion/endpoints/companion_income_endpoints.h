#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The cash side of the benefits wallet under /api/v1/companion and
// /api/v2/companion: the cash and points ledgers, the withdrawals and the
// recipients, newest first a page at a time under a signed cursor, and the
// application for a withdrawal.
void addCompanionIncomeRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
