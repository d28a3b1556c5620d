#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// Trip changes under /api/v1/companion and /api/v2/companion: GET
// /changes/{id} for the order's buyer and service person, POST
// /changes/{id}/decisions {expected_version, decision} and POST
// /changes/{id}/confirm {expected_version}. Writes follow the order writes'
// rules: an "Idempotency-Key" each, a repeated key answers the first result,
// and what the control arranged for the account's next write happens to it.
void addCompanionChangeRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
