#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the companion marketplace (served with --control): it plays
// what happens outside this client. {id} is a booking id.
//
//   GET  /control/companion/bookings/{id}: the stored order, its latest
//        confirmation codes included.
//   POST /control/companion/bookings/{id}/pay {}: the buyer pays in the phone
//        app: the open attempt (or a new one) SUCCEEDED, payment_confirmed,
//        BOOKED.
//   POST /control/companion/bookings/{id}/act {action, phone?, …}: acts as an
//        account under the marketplace's own rules, on the current version.
//        `phone` defaults to the party the action belongs to (13800000004 for
//        claim, the service person for a change). Actions: claim, withdraw_claim, accept, reject,
//        confirm_zero_payment, cancel {reason?}, start_code, end_code, start
//        and end {code?: the latest issued one by default}, confirm_complete,
//        dispute {reason?}, review {rating?, content?}, change {start_at?,
//        duration_minutes?, reason?}, request_cancellation {reason?},
//        accept_cancellation, reject_cancellation, delegate {target_phone},
//        accept_delegate, reject_delegate, revoke_delegate.
//        Answers what the same REST call answers.
//   POST /control/companion/bookings/{id}/lapse-hold {}: the candidate hold
//        ends now (hold_expired, back to MATCHING).
//   POST /control/companion/bookings/{id}/resolve-dispute {refund_minor,
//        resolution_text?}: the platform decides the open dispute.
//   PUT  /control/companion/next-write {phone, fault: "drop" | "hold" |
//        "unavailable" | null, hold_ms?}: the account's next companion write
//        is carried out and its connection closed without an answer ("drop"),
//        carried out and answered after hold_ms ("hold"), or refused with
//        503 50304 and not carried out ("unavailable").
void addCompanionControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
