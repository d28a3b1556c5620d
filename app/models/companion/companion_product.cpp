/*
 * Decodes catalogue products and price quotes from JSON, and decides when a quote has run out. The
 * caller passes the current time in, so the check reads no clock itself.
 */
#include "companion_product.h"

#include "companion_json.h"

namespace orvat {

CompanionProduct CompanionProduct::fromJson(const Json &object)
{
    CompanionProduct p;
    p.id = companionId(object);
    p.serviceType = companionServiceType(object);
    p.locationName = companionTextAt(object, "location_name");
    p.timezone = companionTimezone(object);
    p.coverImageUrl = companionTextAt(object, "cover_image_url");
    p.workflow = companionWorkflow(object);
    p.version = companionIntAt(object, "version");
    p.title = companionTextAt(object, "title");
    p.description = companionTextAt(object, "description");
    p.durationMinutes = companionIntAt(object, "duration_minutes");
    p.priceMinor = companionIntAt(object, "price_minor");
    p.maxAdults = companionIntAt(object, "max_adults");
    p.maxChildren = companionIntAt(object, "max_children");
    p.advanceMinutes = companionIntAt(object, "advance_minutes");
    p.admissionVerifiedUntil = companionDateAt(object, "admission_verified_until");
    p.rules = companionTextAt(object, "rules");
    return p;
}

bool CompanionQuote::isExpiredAt(const QDateTime &now) const
{
    // The null test must come first, since the comparison dereferences expiresAt. The end is
    // exclusive: for a quote ending at 12:00:00, 11:59:59 gives false and 12:00:00 already gives
    // true. A quote without an end counts as expired.
    return !expiresAt || !(now < *expiresAt);
}

CompanionQuote CompanionQuote::fromJson(const Json &object)
{
    CompanionQuote q;
    q.id = companionId(object);
    q.totalMinor = companionIntAt(object, "total_minor");
    q.payableMinor = companionIntAt(object, "payable_minor");
    q.expiresAt = companionDateAt(object, "expires_at");
    return q;
}

} // namespace orvat
