#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The service person's REST surface under /companion (v1 and v2):
//
//   GET  /provider/profile: the own profile (status "none" before applying).
//   POST /provider/applications {real_name, identity_reference, introduction,
//        languages}: four non-blank texts (100, 100, 1000 and 100 characters
//        at most); the account then waits for review ("pending").
//   POST /provider/availability {accepting_orders, expected_version}.
//   GET  /provider/dashboard: {counts: {pending_confirmation, upcoming,
//        in_service}} of the own orders.
//   GET  /open-requests?limit&cursor&service_date: MATCHING orders of others
//        an approved service person may claim, on the Beijing date when
//        given, 20 a page, without the buyer's name, phone and notes.
//   GET  /open-requests/{id}: one of them.
//
// With --control:
//   POST /control/companion/provider-review {phone, status, review_note?}:
//        the platform's review ("approved" makes the public card).
//   PUT  /control/companion/provider-dashboard {phone, counts: false}: the
//        dashboard answers without its counts (true brings them back).
//   POST /control/companion/demands {phone?, days?}: the buyer (13800000001
//        unless given) publishes a new demand `days` ahead (3 by default);
//        answers its id.
void addCompanionProviderRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
