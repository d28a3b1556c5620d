/*
 * Decodes the service person's profile, calendar entries and past services from JSON. A past
 * service also decodes its nested appeals, and both it and the profile carry a list of allowed
 * actions, which their can() methods consult later.
 */
#include "companion_provider.h"

#include "companion_json.h"

namespace orvat {

CompanionProvider CompanionProvider::fromJson(const Json &object)
{
    CompanionProvider p;
    p.status = companionTextAt(object, "status");
    p.introduction = companionTextAt(object, "introduction");
    // Stops at the first key that is given, so the order is the priority: with both `reason` and
    // `verification_note` present, `reason` is kept. If none is given, reviewNote stays empty.
    for (const char *key : {"review_reason", "reason", "verification_note"}) {
        if (const auto note = companionOptionalText(object, key)) {
            p.reviewNote = *note;
            break;
        }
    }
    p.displayName = companionTextAt(object, "display_name");
    p.avatarUrl = companionTextAt(object, "avatar_url");
    p.version = companionIntAt(object, "version");
    p.acceptingOrders = companionBool(object, "accepting_orders");
    p.qualificationMode = companionTextAt(object, "qualification_mode");
    p.validUntil = companionDateAt(object, "valid_until");
    p.allowedActions = companionActions(companionField(object, "allowed_actions"));
    return p;
}

CompanionCalendarEntry CompanionCalendarEntry::fromJson(const Json &object)
{
    CompanionCalendarEntry e;
    e.id = companionId(object);
    e.kind = companionTextAt(object, "kind");
    e.productTitle = companionTextAt(object, "product_title");
    // Read as optional, so an entry that belongs to no booking can be told apart; the history
    // record below reads the same key as plain text.
    e.bookingId = companionOptionalText(object, "booking_id");
    e.version = companionIntAt(object, "version");
    e.startAt = companionDateAt(object, "start_at");
    e.endAt = companionDateAt(object, "end_at");
    return e;
}

CompanionServiceAppeal CompanionServiceAppeal::fromJson(const Json &object)
{
    CompanionServiceAppeal a;
    a.id = companionId(object);
    a.status = companionTextAt(object, "status");
    a.reason = companionTextAt(object, "reason");
    a.resolution = companionTextAt(object, "resolution");
    return a;
}

CompanionServiceHistory CompanionServiceHistory::fromJson(const Json &object)
{
    CompanionServiceHistory h;
    h.id = companionId(object);
    h.bookingId = companionTextAt(object, "booking_id");
    h.productTitle = companionTextAt(object, "product_title");
    h.status = companionTextAt(object, "status");
    h.startAt = companionDateAt(object, "start_at");
    h.endAt = companionDateAt(object, "end_at");
    h.providerIncomeMinor = companionIntAt(object, "provider_income_minor");
    // Passes the appeal's own decoder to the list reader, so a change to
    // CompanionServiceAppeal::fromJson() also changes how a history record is decoded.
    h.appeals = companionList(object, "appeals", &CompanionServiceAppeal::fromJson);
    h.allowedActions = companionActions(companionField(object, "allowed_actions"));
    return h;
}

} // namespace orvat
