#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of trip changes (served with --control). A change is proposed
// through the order control: POST /control/companion/bookings/{id}/act with
// {action: "change", start_at?, duration_minutes?, reason?}, as the service
// person by default. {id} below is a change id.
//
//   POST /control/companion/changes/{id}/decide {decision: "accept" |
//        "reject", phone?}: decides on the current version, as the order's
//        service person unless `phone` names another account.
//   POST /control/companion/changes/{id}/pay {}: the buyer pays the
//        difference of a ready change in the phone app: a SUCCEEDED attempt
//        for the change, and the change takes effect.
void addCompanionChangeControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
