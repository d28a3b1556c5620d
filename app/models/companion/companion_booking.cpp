/*
 * Decodes a companion order, with its provider card and nested records, and answers questions that
 * combine several of its fields. The order is built in one pass, and nothing here catches a
 * failure from a nested decoder, so one bad record costs the whole order. Status, actions and
 * expiry flags come from the service; the client derives just the open-dispute answer, the label
 * and the terminal test.
 */
#include "companion_booking.h"

#include "companion_json.h"
#include "companion_labels.h"
#include "companion_status_groups.h"

#include <algorithm>
#include <cmath>

namespace orvat {

CompanionProviderSummary CompanionProviderSummary::fromJson(const Json &object)
{
    CompanionProviderSummary s;
    s.avatarUrl = companionTextAt(object, "avatar_url");
    s.introduction = companionTextAt(object, "introduction");
    const Json &languages = companionField(object, "languages");
    // Two shapes are accepted: the array ["中文", "English"] becomes "中文、English", and a value that
    // is no array is read as a single text.
    if (languages.is_array()) {
        s.languages = companionActions(languages).join(QStringLiteral("、"));
    } else {
        s.languages = companionText(languages);
    }
    s.qualificationMode = companionTextAt(object, "qualification_mode");
    s.validUntil = companionDateAt(object, "valid_until");
    s.reviewCount = companionOptionalInt(object, "review_count");
    bool ok = false;
    const double rating = companionTextAt(object, "rating_average").toDouble(&ok);
    if (ok && std::isfinite(rating))
        s.ratingAverage = rating;
    s.recentReviews = companionList(object, "recent_reviews", &CompanionReview::fromJson);
    return s;
}

bool CompanionBooking::hasOpenDispute() const
{
    // Either source is enough: a false flag with one open dispute in the list still gives true,
    // and a true flag with an empty list does too. The flag itself is left as the server sent it.
    return hasOpenDisputeFlag || std::any_of(disputes.cbegin(), disputes.cend(),
                                             [](const CompanionDispute &d) { return d.isOpen(); });
}

QString CompanionBooking::statusLabel() const
{
    // An empty service type has already been decoded as "shanghai_disney", so such an order takes
    // the shared label below.
    if (status == QLatin1String("BOOKED") && serviceType != QLatin1String("shanghai_disney"))
        return QStringLiteral("待服务");
    return companionStatusLabel(status);
}

CompanionBooking CompanionBooking::fromJson(const Json &object)
{
    CompanionBooking b;
    b.id = companionId(object);
    b.sourceKind = companionTextAt(object, "source_kind");
    b.pricingMode = companionTextAt(object, "pricing_mode");
    // Service type, timezone and workflow have readers of their own that fill in defaults, so
    // later comparisons need not handle empty text.
    b.serviceType = companionServiceType(object);
    b.serviceLabel = companionTextAt(object, "service_label");
    b.locationName = companionTextAt(object, "location_name");
    b.timezone = companionTimezone(object);
    b.coverImageUrl = companionTextAt(object, "cover_image_url");
    b.workflow = companionWorkflow(object);
    b.version = companionIntAt(object, "version");
    b.status = companionTextAt(object, "status");
    b.productTitle = companionTextAt(object, "product_title");
    b.productId = companionTextAt(object, "product_id");
    b.viewerRole = companionTextAt(object, "viewer_role");
    b.providerName = companionTextAt(object, "provider_name");
    b.providerUserId = companionOptionalText(object, "provider_user_id");
    b.delegateGrantId = companionOptionalText(object, "delegate_grant_id");
    b.delegateGrantVersion = companionIntAt(object, "delegate_grant_version");
    b.startAt = companionDateAt(object, "start_at");
    b.endAt = companionDateAt(object, "end_at");
    b.holdExpiresAt = companionDateAt(object, "hold_expires_at");
    b.quoteExpiresAt = companionDateAt(object, "quote_expires_at");
    // Both expiry flags are taken as sent, not worked out from the timestamps above, so the device
    // clock has no say in them.
    b.quoteExpired = companionBool(object, "quote_expired");
    b.holdExpired = companionBool(object, "hold_expired");
    b.hasOpenDisputeFlag = companionBool(object, "has_open_dispute");
    b.statusReason = companionTextAt(object, "status_reason");
    b.cancellationReason = companionTextAt(object, "cancellation_reason");
    b.serviceStartedAt = companionDateAt(object, "service_started_at");
    b.serviceEndedAt = companionDateAt(object, "service_ended_at");
    b.completedAt = companionDateAt(object, "completed_at");
    // Optional, unlike the totals below, so an amount the service left out is not mistaken for 0.
    b.refundedMinor = companionOptionalInt(object, "refunded_minor");
    b.pendingRefundMinor = companionOptionalInt(object, "pending_refund_minor");
    b.paidMinor = companionOptionalInt(object, "paid_minor");
    b.adults = companionIntAt(object, "adults");
    b.children = companionIntAt(object, "children");
    b.totalMinor = companionIntAt(object, "total_minor");
    b.payableMinor = companionIntAt(object, "payable_minor");
    b.providerIncomeMinor = companionIntAt(object, "provider_income_minor");
    b.durationMinutes = companionIntAt(object, "duration_minutes");
    b.maxAdults = companionIntAt(object, "max_adults");
    b.maxChildren = companionIntAt(object, "max_children");
    b.advanceMinutes = companionIntAt(object, "advance_minutes");
    b.notes = companionTextAt(object, "notes");
    b.rules = companionTextAt(object, "rules");
    b.contactName = companionTextAt(object, "contact_name");
    b.contactPhone = companionTextAt(object, "contact_phone");
    // Takes the whole order, not just the action list, because the workflow decides whether the
    // actions count. With an unfamiliar workflow the list is empty and can() refuses everything.
    b.allowedActions = companionOrderActions(object);
    b.providerProfile =
        companionNested(object, "provider_profile", &CompanionProviderSummary::fromJson);
    b.review = companionNested(object, "review", &CompanionReview::fromJson);
    b.disputes = companionList(object, "disputes", &CompanionDispute::fromJson);
    b.paymentAttempts = companionList(object, "payment_attempts", &CompanionPayment::fromJson);
    b.refunds = companionList(object, "refunds", &CompanionRefund::fromJson);
    b.events = companionList(object, "events", &CompanionTimelineEvent::fromJson);
    return b;
}

bool companionOrderIsTerminal(const CompanionBooking &booking)
{
    // Judged by status alone: an order in this group is terminal even while hasOpenDispute() is
    // true or a refund is pending.
    return CompanionStatusGroups::terminal().contains(booking.status);
}

} // namespace orvat
