/*
 * Builds a booking change from a JSON object, filling two values from other members when their own
 * is absent. A missing or empty id throws before the rest is read.
 */
#include "companion_change.h"

#include "companion_json.h"

namespace orvat {

namespace {
bool accepted(const Json &object, const char *key)
{
    const Json &value = companionField(object, key);
    if (value.is_boolean())
        return value.get<bool>();
    // Compared as a double, so 1 and 1.0 both count; the texts "1" and "true" do not.
    return value.is_number() && value.get<double>() == 1.0;
}
} // namespace

CompanionChange CompanionChange::fromJson(const Json &object)
{
    CompanionChange c;
    c.id = companionId(object);
    c.version = companionIntAt(object, "version");
    c.bookingId = companionTextAt(object, "booking_id");
    c.status = companionTextAt(object, "status");
    c.reason = companionTextAt(object, "reason");
    c.startAt = companionDateAt(object, "start_at");
    c.endAt = companionDateAt(object, "end_at");
    c.expiresAt = companionDateAt(object, "expires_at");
    c.createdAt = companionDateAt(object, "created_at");
    c.buyerAccepted = accepted(object, "buyer_accepted");
    c.providerAccepted = accepted(object, "provider_accepted");
    c.providerDeltaMinor = companionOptionalInt(object, "provider_delta_minor");
    // Only a JSON number counts as given. Otherwise 10:00 to 11:30 gives 5400 / 60 = 90, and
    // leftover seconds are dropped.
    const Json &duration = companionField(object, "duration_minutes");
    if (duration.is_number())
        c.durationMinutes = companionInt(duration);
    else if (c.startAt && c.endAt)
        c.durationMinutes = c.startAt->secsTo(*c.endAt) / 60;
    // A given 0 is kept; just a missing or null member leads to `delta_minor`.
    const Json &difference = companionField(object, "difference_minor");
    c.differenceMinor =
        companionInt(difference.is_null() ? companionField(object, "delta_minor") : difference);
    c.allowedActions = companionActions(companionField(object, "allowed_actions"));
    return c;
}

} // namespace orvat
