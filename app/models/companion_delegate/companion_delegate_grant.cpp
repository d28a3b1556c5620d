/*
 * Decodes one grant through the shared companion readers, taking the id first, so an object
 * without one fails before the other fields are read.
 */
#include "companion_delegate_grant.h"

#include "app/models/companion/companion_json.h"

namespace orvat {

CompanionDelegateGrant CompanionDelegateGrant::fromJson(const Json &object)
{
    CompanionDelegateGrant grant;
    grant.id = companionId(object);
    grant.version = companionIntAt(object, "version");
    grant.status = companionTextAt(object, "status");
    grant.buyerName = companionTextAt(object, "buyer_name");
    grant.bookingId = companionOptionalText(object, "booking_id");
    grant.expiresAt = companionDateAt(object, "expires_at");
    return grant;
}

} // namespace orvat
