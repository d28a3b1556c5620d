/*
 * Decodes the records that hang on an order (review, timeline, payments, refunds, after-sale
 * cases, codes) from JSON, and answers whether a payment or case is still open. Each fromJson()
 * fills a fresh value through the companion_json readers and returns it, so no state is kept
 * between calls. Statuses are stored as raw codes and interpreted only when asked, while a
 * timeline event is turned into its final label during decoding.
 */
#include "companion_order_records.h"

#include "companion_json.h"
#include "companion_labels.h"

namespace orvat {

CompanionReview CompanionReview::fromJson(const Json &object)
{
    CompanionReview r;
    r.id = companionId(object);
    r.rating = companionIntAt(object, "rating");
    r.content = companionTextAt(object, "content");
    r.createdAt = companionDateAt(object, "created_at");
    return r;
}

CompanionTimelineEvent CompanionTimelineEvent::fromJson(const Json &object)
{
    CompanionTimelineEvent e;
    e.createdAt = companionDateAt(object, "created_at");
    // A given description is used as it stands and ends the decoding, so the type keys are not
    // looked at.
    if (const auto description = companionOptionalText(object, "description")) {
        e.label = *description;
        return e;
    }
    QString type;
    // The first key that is given wins, whether or not its value has a label. With `action`
    // "completed" and `type` "created" the label is "服务已完成"; with an unlisted `action` it is the
    // fallback, even if `type` is listed.
    for (const char *key : {"action", "type", "event_type"}) {
        if (const auto named = companionOptionalText(object, key)) {
            type = *named;
            break;
        }
    }
    e.label = companionEventLabel(type);
    return e;
}

CompanionPaymentParameters CompanionPaymentParameters::fromJson(const Json &object)
{
    CompanionPaymentParameters p;
    p.partnerId = companionTextAt(object, "partner_id");
    p.prepayId = companionTextAt(object, "prepay_id");
    p.packageValue = companionTextAt(object, "package_value");
    p.nonceStr = companionTextAt(object, "nonce_str");
    p.timestamp = companionIntAt(object, "timestamp");
    p.sign = companionTextAt(object, "sign");
    p.orderString = companionTextAt(object, "order_string");
    return p;
}

bool CompanionPayment::isOpen() const
{
    return companionPaymentIsOpen(status);
}

CompanionPayment CompanionPayment::fromJson(const Json &object)
{
    CompanionPayment p;
    p.id = companionId(object);
    p.status = companionTextAt(object, "status");
    p.channel = companionTextAt(object, "channel");
    p.amountMinor = companionIntAt(object, "amount_minor");
    p.expiresAt = companionDateAt(object, "expires_at");
    p.changeId = companionOptionalText(object, "change_id");
    p.createdAt = companionDateAt(object, "created_at");
    p.paidAt = companionDateAt(object, "paid_at");
    p.updatedAt = companionDateAt(object, "updated_at");
    // Stands in when `launch_parameters` is not an object, so the parameter decoder is always
    // handed one and sees its keys as missing. It has to be a const Json like `launch`: the
    // conditional below then picks a reference without copying either.
    static const Json empty = Json::object();
    const Json &launch = companionField(object, "launch_parameters");
    p.launchParameters = CompanionPaymentParameters::fromJson(launch.is_object() ? launch : empty);
    return p;
}

CompanionRefund CompanionRefund::fromJson(const Json &object)
{
    CompanionRefund r;
    r.id = companionId(object);
    r.status = companionTextAt(object, "status");
    r.amountMinor = companionIntAt(object, "amount_minor");
    r.reason = companionTextAt(object, "reason");
    r.paymentId = companionOptionalText(object, "payment_id");
    r.channel = companionOptionalText(object, "channel");
    r.createdAt = companionDateAt(object, "created_at");
    r.updatedAt = companionDateAt(object, "updated_at");
    return r;
}

// Exact, lower-case comparison; "resolved", "closed" and a status this code does not know all
// count as not open.
bool CompanionDispute::isOpen() const
{
    return status == QLatin1String("open") || status == QLatin1String("review_pending");
}

QString CompanionDispute::statusLabel() const
{
    return companionDisputeStatusLabel(status);
}

CompanionDispute CompanionDispute::fromJson(const Json &object)
{
    CompanionDispute d;
    d.id = companionId(object);
    d.status = companionTextAt(object, "status");
    d.reason = companionTextAt(object, "reason");
    d.resolutionText = companionTextAt(object, "resolution_text");
    // Kept optional so that a case without a refund amount stays distinct from one with an amount
    // of 0.
    d.refundMinor = companionOptionalInt(object, "refund_minor");
    d.createdAt = companionDateAt(object, "created_at");
    d.updatedAt = companionDateAt(object, "updated_at");
    return d;
}

CompanionCode CompanionCode::fromJson(const Json &object)
{
    CompanionCode c;
    c.code = companionTextAt(object, "code");
    c.expiresAt = companionDateAt(object, "expires_at");
    return c;
}

} // namespace orvat
