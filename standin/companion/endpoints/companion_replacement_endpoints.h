#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// Service-person replacements under /api/v1/companion and /api/v2/companion:
// GET /provider/replacement-offers (the offers made to the caller), GET
// /bookings/{id}/replacement-offers, GET /replacement-offers/{id}, POST
// /replacement-offers/{id}/decisions {expected_version, decision} and POST
// /replacement-offers/{id}/handover {expected_version, code}. The buyer's
// handover code is POST /bookings/{id}/confirmation-code with action
// "handover", which the order routes hand over to these rules. Writes follow
// the order writes' rules: an "Idempotency-Key" each, a repeated key answers
// the first result.
void addCompanionReplacementRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
