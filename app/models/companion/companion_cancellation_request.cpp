/*
 * Fills a cancellation request from a JSON object through the shared member readers; a missing or
 * empty id throws, while other absent members become empty text, 0, none or an empty list.
 */
#include "companion_cancellation_request.h"

#include "companion_json.h"

namespace orvat {

CompanionCancellationRequest CompanionCancellationRequest::fromJson(const Json &object)
{
    CompanionCancellationRequest r;
    r.id = companionId(object);
    r.bookingId = companionTextAt(object, "booking_id");
    r.status = companionTextAt(object, "status");
    r.reason = companionTextAt(object, "reason");
    r.version = companionIntAt(object, "version");
    r.requestedAt = companionDateAt(object, "requested_at");
    r.serviceStartedAt = companionDateAt(object, "service_started_at");
    r.serviceEndedAt = companionDateAt(object, "service_ended_at");
    // companionOptionalInt would turn an unreadable amount such as "abc" into 0; this reader gives
    // none.
    r.payableMinor = companionOptionalParsedInt(object, "payable_minor");
    r.refundMinor = companionOptionalParsedInt(object, "refund_minor");
    r.providerIncomeMinor = companionOptionalParsedInt(object, "provider_income_minor");
    r.allowedActions = companionActions(companionField(object, "allowed_actions"));
    return r;
}

} // namespace orvat
