/*
 * Carries an order, held as one JSON document, from matching through payment and service to
 * completion or cancellation. A write loads a copy, finds the caller's role, compares versions,
 * edits the copy and stores it, so nothing is kept when a check throws first. The permitted
 * actions are worked out in one function that both the views and the checks use. Changes to the
 * order's state go through save, which adds the version, the timeline event and the notices
 * together. One machine uses a single moment, `m_now`, and returns overdue holds to matching as it
 * is built.
 */
#include "companion_machine.h"

#include "companion_calendar.h"
#include "companion_changes.h"
#include "companion_messages.h"
#include "companion_withdrawals.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "social/social_errors.h"
#include "world/stored_json.h"
#include "world/world.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <functional>

namespace orvat::standin {

namespace {

// The LL suffix keeps the products 64-bit. A day is 24 * 60 * 60,000 = 86,400,000 ms, and times
// throughout are in milliseconds.
constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kHoldLife = 15 * kMinute;
constexpr qint64 kCodeLife = 10 * kMinute;
constexpr qint64 kGrantLife = 24 * 60 * kMinute;
constexpr qint64 kChangeLife = 24 * 60 * kMinute;
constexpr int kMaxServiceMinutes = 24 * 60;
constexpr qsizetype kMaxReason = 200;
constexpr qsizetype kMaxReview = 500;

// The statuses as the documents store them, compared as exact text. The group table in bookings
// adds two more that no method here sets.
const QString kMatching = QStringLiteral("MATCHING");
const QString kHeld = QStringLiteral("CANDIDATE_HELD");
const QString kAwaitingPayment = QStringLiteral("AWAITING_PAYMENT");
const QString kBooked = QStringLiteral("BOOKED");
const QString kInService = QStringLiteral("IN_SERVICE");
const QString kAwaitingCompletion = QStringLiteral("AWAITING_COMPLETION");
const QString kCompleted = QStringLiteral("COMPLETED");
const QString kCancelled = QStringLiteral("CANCELLED");

// A key without a value becomes JSON null rather than the start of the epoch.
OrderedJson instant(const Json &object, const char *key)
{
    const auto value = optionalOf(object, key);
    return value ? OrderedJson(isoUtc(*value)) : OrderedJson();
}

OrderedJson optionalNumber(const Json &object, const char *key)
{
    const auto value = optionalOf(object, key);
    return value ? OrderedJson(*value) : OrderedJson();
}

// Ids leave as text. A reader that keeps numbers as doubles would lose digits above 2^53.
std::string idText(qint64 id)
{
    return QString::number(id).toStdString();
}

OrderedJson textList(const QStringList &texts)
{
    OrderedJson list = OrderedJson::array();
    for (const QString &text : texts)
        list.push_back(toStdString(text));
    return list;
}

ApiError notFound()
{
    return ApiError::notFound(QStringLiteral("预约不存在"));
}

QString reasonOf(const Json &body, const char *key = "reason", qsizetype max = kMaxReason)
{
    // The text is read with a bound of four times `max` and then trimmed, so outer blanks do not
    // count against the limit. What remains must be 1 to `max` UTF-16 units, 200 by default.
    const Fields fields(body);
    const QString reason = fields.text(key, 4 * max).trimmed();
    if (reason.isEmpty() || reason.size() > max)
        throw fields.invalid(key);
    return reason;
}

QString decisionOf(const Json &body)
{
    // Only the two exact words pass, so the callers can treat whatever is not "accept" as a
    // rejection.
    const Fields fields(body);
    const QString decision = fields.text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw fields.invalid("decision");
    return decision;
}

bool isOpenDispute(const Json &dispute)
{
    // Must cover the unsettled statuses: an open dispute blocks both cancelling and a second
    // dispute, and only an open one can be resolved.
    const QString status = textOf(dispute, "status");
    return status == QLatin1String("open") || status == QLatin1String("review_pending");
}

bool hasOpenDispute(const Json &booking)
{
    // Uses `at`, which throws when the key is missing, so every order needs a disputes list, even
    // an empty one. createOrder puts it in.
    for (const Json &dispute : booking.at("disputes"))
        if (isOpenDispute(dispute))
            return true;
    return false;
}

bool isOpenAttempt(const Json &attempt)
{
    // An attempt in one of these may still be paid. Cancelling closes them, and payAsBuyer reuses
    // one instead of making another.
    const QString status = textOf(attempt, "status");
    return status == QLatin1String("CREATED") || status == QLatin1String("PENDING") ||
           status == QLatin1String("UNKNOWN");
}

// A change nobody settled in time has lapsed.
QString changeStatusAt(const Json &change, qint64 now)
{
    // The lapse is worked out on reading, and the stored status stays "pending". Code that tests
    // the raw status would still take a lapsed change for an open one.
    const QString status = textOf(change, "status");
    if (status == QLatin1String("pending") && integerOf(change, "expires_at") <= now)
        return QStringLiteral("expired");
    return status;
}

QString grantStatusAt(const Json &grant, qint64 now)
{
    // Only a pending invitation runs out, at the very millisecond of expires_at; one accepted in
    // time stays accepted after it.
    const QString status = textOf(grant, "status");
    if (status == QLatin1String("pending") && integerOf(grant, "expires_at") <= now)
        return QStringLiteral("expired");
    return status;
}

// The grant that names the order's on-site contact now: pending (and not
// lapsed) or accepted.
const Json *openGrant(const Json &booking, qint64 now)
{
    // The first match is enough, because an invitation is allowed only while none is open. The
    // pointer goes into `booking` and must not be used after its grants change.
    for (const Json &grant : booking.at("grants")) {
        const QString status = grantStatusAt(grant, now);
        if (status == QLatin1String("pending") || status == QLatin1String("accepted"))
            return &grant;
    }
    return nullptr;
}

std::optional<qint64> acceptedDelegate(const Json &booking, qint64 now)
{
    const Json *grant = openGrant(booking, now);
    // A pending invitee gets no role on the order yet; only an accepted one counts as the
    // delegate.
    if (!grant || textOf(*grant, "status") != QLatin1String("accepted"))
        return std::nullopt;
    return integerOf(*grant, "target_user_id");
}

Json &findIn(Json &list, qint64 id)
{
    // Gives a reference into the list itself, so edits through it land in the order. It must be
    // looked up again once the list may have changed.
    for (Json &entry : list)
        if (integerOf(entry, "id") == id)
            return entry;
    throw ApiError::notFound(QStringLiteral("记录不存在"));
}

bool boughtBy(const Json &booking, qint64 userId)
{
    return integerOf(booking, "buyer_user_id") == userId;
}

// An entry of an order's list (a payment attempt, a refund, a dispute) found by
// its id among all orders, with a copy of its order.
struct HeldEntry
{
    // A copy, so the entry stays readable after the list of orders it was found in is gone.
    Json booking;
    const char *list = nullptr;
    // A position rather than a pointer: copying or moving this struct would leave a pointer aimed
    // at the old document.
    std::size_t index = 0;

    // The reference lives only as long as this object, so callers keep the holder in a variable
    // while they read it.
    const Json &entry() const { return booking.at(list).at(index); }
};

// The entry `id` of `list` when `mayRead(order, entry)` lets the viewer see it;
// nothing when there is none or it is another's.
std::optional<HeldEntry>
heldEntry(const QList<Json> &bookings, const char *list, qint64 id,
          const std::function<bool(const Json &booking, const Json &entry)> &mayRead)
{
    for (const Json &booking : bookings) {
        const Json &entries = booking.at(list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (integerOf(entries[i], "id") != id)
                continue;
            // Leaves the inner loop only. The search runs on through the other orders and normally
            // ends empty, so a stranger gets the same answer as for an id that does not exist.
            if (!mayRead(booking, entries[i]))
                break;
            return HeldEntry{booking, list, i};
        }
    }
    return std::nullopt;
}

} // namespace

ApiError companionStale()
{
    return {409, 40904, QStringLiteral("订单状态已变化，请刷新后重试")};
}

void requireCompanionVersion(const Json &body, qint64 current)
{
    // A missing or non-integer version is an invalid field, and a different one is a conflict. If
    // the client read version 4 and someone has since saved 5, it must reload. Grants and
    // cancellation requests are checked the same way against their own versions.
    const auto it = body.find("expected_version");
    if (it == body.end() || !it->is_number_integer())
        throw Fields(body).invalid("expected_version");
    if (it->get<qint64>() != current)
        throw companionStale();
}

ApiError companionNotAllowed()
{
    // Answers an action that the present status or role does not offer, as opposed to an outdated
    // version, which gets companionStale.
    return stateConflict(QStringLiteral("当前订单状态不支持此操作，请刷新后查看"));
}

ApiError companionUnavailable()
{
    return {503, 50304, QStringLiteral("支付或提现渠道暂不可用")};
}

const QStringList &CompanionMachine::actionSegments()
{
    // These names must match the branches in act; one listed here without a branch there would end
    // in the unknown path error.
    static const QStringList segments{
        QStringLiteral("claim"),
        QStringLiteral("withdraw-claim"),
        QStringLiteral("candidate-decisions"),
        QStringLiteral("confirm-zero-payment"),
        QStringLiteral("cancel"),
        QStringLiteral("fulfillment-events"),
        QStringLiteral("changes"),
        QStringLiteral("disputes"),
        QStringLiteral("reviews"),
        QStringLiteral("delegate-grants"),
    };
    return segments;
}

CompanionMachine::CompanionMachine(World &world, qint64 now)
    : m_world(world)
    , m_market(world.db())
    , m_now(now)
{
    // Runs before any request is served, so no method meets an overdue hold. It may store orders,
    // so even building a machine for a read can write.
    lapseDue();
}

// Roles and actions.

CompanionRole CompanionMachine::roleOf(const Json &booking, qint64 userId) const
{
    // The order of the tests decides the role when several fit: the buyer comes first, then the
    // current provider, then the accepted delegate.
    if (integerOf(booking, "buyer_user_id") == userId)
        return CompanionRole::Buyer;
    if (optionalOf(booking, "provider_user_id") == userId)
        return CompanionRole::Provider;
    if (acceptedDelegate(booking, m_now) == userId)
        return CompanionRole::Delegate;
    if (textOf(booking, "status") == kMatching) {
        // Someone with no part in the order may still see it while it is matching, provided they
        // are approved and taking orders. Once the order is held they get no role and it
        // disappears for them.
        const auto user = m_world.users.byId(userId);
        const auto provider = m_market.provider(userId);
        if (user && user->companionProviderStatus == QLatin1String("approved") && provider &&
            provider->acceptingOrders)
            return CompanionRole::Prospect;
    }
    return CompanionRole::None;
}

QStringList CompanionMachine::allowedActions(const Json &booking, CompanionRole role) const
{
    // The result is shown to the client and is also what act and confirmationCode check against,
    // so adding a name here grants the action as well as offering it.
    const QString status = textOf(booking, "status");
    const bool disputed = hasOpenDispute(booking);
    QStringList actions;
    switch (role) {
    case CompanionRole::None:
        break;
    case CompanionRole::Prospect:
        if (status == kMatching)
            actions << QStringLiteral("claim");
        break;
    case CompanionRole::Buyer:
        if (status == kMatching)
            actions << QStringLiteral("revise");
        // A quote that ran out can be renewed before payment only, either while matching or once a
        // candidate has been accepted.
        if ((status == kMatching || status == kAwaitingPayment) && flagOf(booking, "quote_expired"))
            actions << QStringLiteral("requote");
        if (status == kHeld)
            actions << QStringLiteral("accept") << QStringLiteral("reject");
        // An order with nothing to pay needs an explicit confirmation instead, and so never gets a
        // payment attempt at this step.
        if (status == kAwaitingPayment)
            actions << (integerOf(booking, "payable_minor") > 0
                            ? QStringLiteral("pay")
                            : QStringLiteral("confirm_zero_payment"));
        // Offers either the invitation or its withdrawal, which is what keeps an order to one open
        // grant at a time.
        if (status == kBooked)
            actions << QStringLiteral("start_code")
                    << (openGrant(booking, m_now) ? QStringLiteral("revoke_delegate")
                                                  : QStringLiteral("delegate"));
        if (status == kInService) {
            actions << QStringLiteral("end_code");
            if (openGrant(booking, m_now))
                actions << QStringLiteral("revoke_delegate");
        }
        if (status == kBooked || status == kInService)
            actions << QStringLiteral("change");
        // Once service runs the buyer cannot cancel alone; requestCancellation then asks the
        // provider to agree. An open dispute blocks cancelling as well.
        if ((status == kMatching || status == kHeld || status == kAwaitingPayment ||
             status == kBooked) &&
            !disputed)
            actions << QStringLiteral("cancel");
        if (status == kAwaitingCompletion)
            actions << QStringLiteral("confirm_complete");
        // Filing is closed while a dispute is open and offered again once that one is settled.
        if ((status == kAwaitingCompletion || status == kCompleted) && !disputed)
            actions << QStringLiteral("dispute");
        // The review starts as null and is set once, so its presence ends the offer.
        if (status == kCompleted && booking.at("review").is_null())
            actions << QStringLiteral("review");
        break;
    case CompanionRole::Provider:
        if (status == kHeld)
            actions << QStringLiteral("withdraw_claim");
        if (status == kBooked)
            actions << QStringLiteral("start");
        if (status == kInService)
            actions << QStringLiteral("end");
        if (status == kBooked || status == kInService)
            actions << QStringLiteral("change");
        break;
    case CompanionRole::Delegate:
        // The on-site contact can only show codes. Changes, cancelling and disputes stay with the
        // buyer.
        if (status == kBooked)
            actions << QStringLiteral("start_code");
        if (status == kInService)
            actions << QStringLiteral("end_code");
        break;
    }
    if (companionMessagesOpen(status, role))
        actions << QStringLiteral("messages");
    if ((role == CompanionRole::Buyer || role == CompanionRole::Provider) &&
        !booking.at("changes").empty())
        actions << QStringLiteral("view_changes");
    return actions;
}

// Loading.

Json CompanionMachine::load(qint64 bookingId) const
{
    // The caller gets a copy, and edits to it count only once the order is saved.
    auto booking = m_market.booking(bookingId);
    if (!booking)
        throw notFound();
    return *booking;
}

Json CompanionMachine::visible(qint64 bookingId, qint64 userId, CompanionRole *role) const
{
    Json booking = load(bookingId);
    // Someone with no role gets the same answer as for a missing order, so the reply does not tell
    // them that it exists.
    const CompanionRole found = roleOf(booking, userId);
    if (found == CompanionRole::None)
        throw notFound();
    if (role)
        *role = found;
    return booking;
}

void CompanionMachine::lapseDue()
{
    // Takes each order by value because lapse edits it before saving.
    for (Json booking : m_market.bookings()) {
        const auto holdEnds = optionalOf(booking, "hold_expires_at");
        if (textOf(booking, "status") == kHeld && holdEnds && *holdEnds <= m_now)
            lapse(booking);
    }
}

void CompanionMachine::lapse(Json &booking)
{
    // Read before the fields are cleared. save tells only the parties still named on the order, so
    // the person whose hold ended needs the separate notice below.
    const auto provider = optionalOf(booking, "provider_user_id");
    booking["status"] = toStdString(kMatching);
    booking["provider_user_id"] = nullptr;
    booking["provider_name"] = "";
    booking["hold_expires_at"] = nullptr;
    // With 0 as the actor the buyer is not left out as the one who acted, and so hears of the
    // lapse.
    save(booking, CompanionEvent::HoldExpired, 0);
    if (provider)
        notify(*provider, QStringLiteral("预约状态更新"),
               QStringLiteral("《%1》的人员保留期限已结束").arg(textOf(booking, "product_title")),
               QStringLiteral("companion.booking.hold_expired"),
               QStringLiteral("companion_booking"), integerOf(booking, "id"));
}

// Every change: a new version, its event, and word to the other parties.
void CompanionMachine::save(Json &booking, CompanionEvent event, qint64 actorId,
                            const QString &description)
{
    // Built before the order is touched, because a described-only event without a description
    // throws.
    Json recorded = companionEventRecord(event, m_now, description);
    const QString label = description.isEmpty() ? companionEventLabel(event) : description;
    // Each call raises the version by one, so an action that saves twice leaves the order two
    // versions on.
    booking["version"] = integerOf(booking, "version") + 1;
    booking["updated_at"] = m_now;
    booking["events"].push_back(std::move(recorded));
    m_market.save(booking);
    // Comes after the event is appended, since the notice takes its type from the last event in
    // the list.
    notifyOthers(booking, actorId,
                 QStringLiteral("《%1》%2").arg(textOf(booking, "product_title"), label));
}

void CompanionMachine::notifyOthers(const Json &booking, qint64 actorId, const QString &summary)
{
    // Works from the order as it now stands. Anyone removed by the same change is no longer listed
    // and has to be told by the caller.
    QList<qint64> parties{integerOf(booking, "buyer_user_id")};
    if (const auto provider = optionalOf(booking, "provider_user_id"))
        parties << *provider;
    if (const auto delegate = acceptedDelegate(booking, m_now))
        parties << *delegate;
    const QString eventType =
        QStringLiteral("companion.booking.") + textOf(booking.at("events").back(), "type");
    // The person who acted is skipped, since they have their answer already.
    for (qint64 party : parties) {
        if (party != actorId)
            notify(party, QStringLiteral("预约状态更新"), summary, eventType,
                   QStringLiteral("companion_booking"), integerOf(booking, "id"));
    }
}

void CompanionMachine::notify(qint64 userId, const QString &title, const QString &summary,
                              const QString &eventType, const QString &targetType, qint64 targetId)
{
    SystemNotice notice;
    notice.userId = userId;
    notice.type = QStringLiteral("system");
    notice.title = title;
    notice.summary = summary;
    notice.eventType = eventType;
    notice.targetType = targetType;
    notice.targetId = targetId;
    notice.createdAt = m_now;
    m_world.social.notices.add(notice);
}

void CompanionMachine::settle(Json &booking, Json &attempt)
{
    // `attempt` must be a reference into `booking`, or these edits would be missing from the order
    // that is stored.
    attempt["status"] = "SUCCEEDED";
    attempt["paid_at"] = m_now;
    attempt["updated_at"] = m_now;
    // Only the first payment of an order still awaiting it leads to a booking. A payment for a
    // change, or one on an order that has moved on, is marked paid without a new version, event or
    // notice.
    if (attempt.at("change_id").is_null() && textOf(booking, "status") == kAwaitingPayment) {
        booking["paid_minor"] =
            integerOf(booking, "paid_minor") + integerOf(attempt, "amount_minor");
        booking["status"] = toStdString(kBooked);
        booking["hold_expires_at"] = nullptr;
        // The buyer counts as the actor, so the notice goes to the provider.
        save(booking, CompanionEvent::PaymentConfirmed, integerOf(booking, "buyer_user_id"));
    } else {
        m_market.save(booking);
    }
}

void CompanionMachine::refund(Json &booking, qint64 amount, const QString &reason)
{
    // Nothing to give back leaves no row, so callers may pass a balance of zero. This function
    // only edits the document, and the caller must save it.
    if (amount <= 0)
        return;
    Json row = Json::object();
    row["id"] = m_market.nextId();
    row["status"] = "SUCCEEDED";
    row["amount_minor"] = amount;
    row["reason"] = toStdString(reason);
    const Json *paid = nullptr;
    // The loop runs to the end, so the last successful attempt is taken as the payment being
    // refunded. Without one, payment_id and channel stay null.
    for (const Json &attempt : booking.at("payment_attempts"))
        if (textOf(attempt, "status") == QLatin1String("SUCCEEDED"))
            paid = &attempt;
    row["payment_id"] = paid ? Json(integerOf(*paid, "id")) : Json();
    row["channel"] = paid ? Json(toStdString(textOf(*paid, "channel"))) : Json();
    row["created_at"] = m_now;
    row["updated_at"] = m_now;
    booking["refunds"].push_back(row);
    // Callers subtract this total from paid_minor to find what may still go back: 30000 paid with
    // 10000 returned leaves 20000.
    booking["refunded_minor"] = integerOf(booking, "refunded_minor") + amount;
}

// Views.

OrderedJson CompanionMachine::view(const Json &booking, CompanionRole role) const
{
    const bool buyer = role == CompanionRole::Buyer;
    // `role` is taken as given and not worked out again, so callers must pass the one the person
    // holds after the change. A prospect sees the order as a provider does.
    const bool provider = role == CompanionRole::Provider || role == CompanionRole::Prospect;
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(integerOf(booking, "id"));
    for (const char *key : {"source_kind", "pricing_mode", "service_type", "service_label",
                            "location_name", "timezone", "cover_image_url", "workflow"})
        json[key] = toStdString(textOf(booking, key));
    json["version"] = integerOf(booking, "version");
    json["status"] = toStdString(textOf(booking, "status"));
    json["product_title"] = toStdString(textOf(booking, "product_title"));
    json["product_id"] = toStdString(textOf(booking, "product_id"));
    json["viewer_role"] = buyer ? "buyer" : provider ? "provider" : "delegate";
    json["provider_name"] = toStdString(textOf(booking, "provider_name"));
    const auto providerId = optionalOf(booking, "provider_user_id");
    json["provider_user_id"] = providerId ? OrderedJson(idText(*providerId)) : OrderedJson();
    // Only the buyer learns of the grant; others get a null id and version 0, the same as an order
    // without one.
    const Json *grant = buyer ? openGrant(booking, m_now) : nullptr;
    json["delegate_grant_id"] =
        grant ? OrderedJson(idText(integerOf(*grant, "id"))) : OrderedJson();
    json["delegate_grant_version"] = grant ? integerOf(*grant, "version") : 0;
    for (const char *key : {"start_at", "end_at", "hold_expires_at", "quote_expires_at"})
        json[key] = instant(booking, key);
    json["quote_expired"] = flagOf(booking, "quote_expired");
    // Can be constant, because the constructor has already put overdue holds back to matching.
    json["hold_expired"] = false;
    json["has_open_dispute"] = hasOpenDispute(booking);
    json["status_reason"] = toStdString(textOf(booking, "status_reason"));
    json["cancellation_reason"] = toStdString(textOf(booking, "cancellation_reason"));
    for (const char *key : {"service_started_at", "service_ended_at", "completed_at"})
        json[key] = instant(booking, key);
    // Money accounts are the buyer's; the service person sees its income only.
    for (const char *key : {"refunded_minor", "pending_refund_minor", "paid_minor"})
        json[key] = buyer ? optionalNumber(booking, key) : OrderedJson();
    for (const char *key : {"adults", "children", "total_minor", "payable_minor"})
        json[key] = integerOf(booking, key);
    // Other viewers get 0 here, while the buyer's own accounts above go out as null to those who
    // are not the buyer.
    json["provider_income_minor"] = provider ? integerOf(booking, "provider_income_minor") : 0;
    for (const char *key : {"duration_minutes", "max_adults", "max_children", "advance_minutes"})
        json[key] = integerOf(booking, key);
    for (const char *key : {"notes", "rules"})
        json[key] = toStdString(textOf(booking, key));
    // The buyer's contact reaches a service person only once booked.
    const QString status = textOf(booking, "status");
    // The buyer and the delegate see the contact at every stage. A provider sees it from booking
    // until the service awaits completion, and it is blank again once the order is completed or
    // cancelled.
    const bool contactShown =
        !provider || status == kBooked || status == kInService || status == kAwaitingCompletion;
    for (const char *key : {"contact_name", "contact_phone"})
        json[key] = contactShown ? toStdString(textOf(booking, key)) : std::string();
    json["allowed_actions"] = textList(allowedActions(booking, role));

    if (providerId) {
        const auto record = m_market.provider(*providerId);
        const auto user = m_world.users.byId(*providerId);
        OrderedJson profile = OrderedJson::object();
        profile["avatar_url"] =
            user && user->avatarUrl ? toStdString(*user->avatarUrl) : std::string();
        profile["introduction"] = record ? toStdString(record->introduction) : std::string();
        profile["languages"] = textList(record ? record->languages : QStringList());
        profile["qualification_mode"] = "permanent";
        profile["valid_until"] = nullptr;
        OrderedJson reviews = OrderedJson::array();
        qint64 ratings = 0;
        // Goes through all orders of this provider that have a review, the present one included,
        // on each view.
        for (const Json &other : m_market.bookings()) {
            if (optionalOf(other, "provider_user_id") != providerId || other.at("review").is_null())
                continue;
            const Json &review = other.at("review");
            ratings += integerOf(review, "rating");
            OrderedJson item = OrderedJson::object();
            item["id"] = idText(integerOf(review, "id"));
            item["rating"] = integerOf(review, "rating");
            item["content"] = toStdString(textOf(review, "content"));
            item["created_at"] = instant(review, "created_at");
            reviews.push_back(item);
        }
        profile["review_count"] = reviews.size();
        // Given as text with one decimal: ratings 5, 4 and 4 make 13 / 3, shown as "4.3". With no
        // reviews it is null, which also avoids dividing by zero.
        profile["rating_average"] =
            reviews.empty()
                ? OrderedJson()
                : OrderedJson(QString::number(double(ratings) / double(reviews.size()), 'f', 1)
                                  .toStdString());
        profile["recent_reviews"] = reviews;
        json["provider_profile"] = profile;
    } else {
        json["provider_profile"] = nullptr;
    }

    const Json &review = booking.at("review");
    if (review.is_null()) {
        json["review"] = nullptr;
    } else {
        OrderedJson item = OrderedJson::object();
        item["id"] = idText(integerOf(review, "id"));
        item["rating"] = integerOf(review, "rating");
        item["content"] = toStdString(textOf(review, "content"));
        item["created_at"] = instant(review, "created_at");
        json["review"] = item;
    }
    OrderedJson disputes = OrderedJson::array();
    for (const Json &dispute : booking.at("disputes")) {
        OrderedJson item = OrderedJson::object();
        item["id"] = idText(integerOf(dispute, "id"));
        item["status"] = toStdString(textOf(dispute, "status"));
        item["reason"] = toStdString(textOf(dispute, "reason"));
        item["resolution_text"] = toStdString(textOf(dispute, "resolution_text"));
        item["refund_minor"] = buyer ? optionalNumber(dispute, "refund_minor") : OrderedJson();
        item["created_at"] = instant(dispute, "created_at");
        item["updated_at"] = instant(dispute, "updated_at");
        disputes.push_back(item);
    }
    json["disputes"] = disputes;
    OrderedJson attempts = OrderedJson::array();
    OrderedJson refunds = OrderedJson::array();
    // Other viewers still get both keys, as empty lists, so the shape of the reply does not depend
    // on the role.
    if (buyer) {
        for (const Json &attempt : booking.at("payment_attempts"))
            attempts.push_back(paymentJson(booking, attempt));
        for (const Json &row : booking.at("refunds"))
            refunds.push_back(refundJson(booking, row));
    }
    json["payment_attempts"] = attempts;
    json["refunds"] = refunds;
    OrderedJson events = OrderedJson::array();
    for (const Json &event : booking.at("events")) {
        OrderedJson item = OrderedJson::object();
        item["type"] = toStdString(textOf(event, "type"));
        // Added only when the event carries one; without the key the client uses its own label for
        // the type.
        if (event.contains("description"))
            item["description"] = toStdString(textOf(event, "description"));
        item["created_at"] = instant(event, "created_at");
        events.push_back(item);
    }
    json["events"] = events;
    return json;
}

OrderedJson CompanionMachine::paymentJson(const Json &booking, const Json &attempt) const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(integerOf(attempt, "id"));
    json["booking_id"] = idText(integerOf(booking, "id"));
    json["status"] = toStdString(textOf(attempt, "status"));
    json["channel"] = toStdString(textOf(attempt, "channel"));
    json["amount_minor"] = integerOf(attempt, "amount_minor");
    json["expires_at"] = instant(attempt, "expires_at");
    // Null marks the order's first payment, and an id marks a payment for that change.
    const auto change = optionalOf(attempt, "change_id");
    json["change_id"] = change ? OrderedJson(idText(*change)) : OrderedJson();
    json["created_at"] = instant(attempt, "created_at");
    json["paid_at"] = instant(attempt, "paid_at");
    json["updated_at"] = instant(attempt, "updated_at");
    // Simulated: nothing a payment app could use.
    json["launch_parameters"] = OrderedJson::object();
    return json;
}

OrderedJson CompanionMachine::refundJson(const Json &booking, const Json &row) const
{
    OrderedJson item = OrderedJson::object();
    item["id"] = idText(integerOf(row, "id"));
    item["booking_id"] = idText(integerOf(booking, "id"));
    item["status"] = toStdString(textOf(row, "status"));
    item["amount_minor"] = integerOf(row, "amount_minor");
    item["reason"] = toStdString(textOf(row, "reason"));
    const auto payment = optionalOf(row, "payment_id");
    item["payment_id"] = payment ? OrderedJson(idText(*payment)) : OrderedJson();
    // A refund without a successful payment behind it has no channel, and that goes out as null
    // rather than as empty text.
    const QString channel = textOf(row, "channel");
    item["channel"] = channel.isEmpty() ? OrderedJson() : OrderedJson(toStdString(channel));
    item["created_at"] = instant(row, "created_at");
    item["updated_at"] = instant(row, "updated_at");
    return item;
}

OrderedJson CompanionMachine::requestJson(const Json &booking, const Json &request,
                                          CompanionRole role) const
{
    const bool pending = textOf(request, "status") == QLatin1String("pending");
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(integerOf(request, "id"));
    json["booking_id"] = idText(integerOf(booking, "id"));
    json["status"] = toStdString(textOf(request, "status"));
    json["reason"] = toStdString(textOf(request, "reason"));
    json["version"] = integerOf(request, "version");
    for (const char *key : {"requested_at", "service_started_at", "service_ended_at", "decided_at"})
        json[key] = instant(request, key);
    json["payable_minor"] = optionalNumber(request, "payable_minor");
    json["refund_minor"] = optionalNumber(request, "refund_minor");
    json["provider_income_minor"] = role == CompanionRole::Provider
                                        ? optionalNumber(request, "provider_income_minor")
                                        : OrderedJson();
    QStringList actions;
    // The same three conditions that decideCancellation enforces, so the two places have to change
    // together.
    if (role == CompanionRole::Provider && pending && textOf(booking, "status") == kInService)
        actions << QStringLiteral("accept") << QStringLiteral("reject");
    json["allowed_actions"] = textList(actions);
    return json;
}

OrderedJson CompanionMachine::changeJson(const Json &booking, const Json &change,
                                         CompanionRole role) const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(integerOf(change, "id"));
    json["version"] = integerOf(change, "version");
    json["booking_id"] = idText(integerOf(booking, "id"));
    // Shows a lapsed change as "expired" although the document still says "pending".
    json["status"] = toStdString(changeStatusAt(change, m_now));
    json["reason"] = toStdString(textOf(change, "reason"));
    for (const char *key : {"start_at", "end_at", "expires_at", "created_at"})
        json[key] = instant(change, key);
    json["buyer_accepted"] = flagOf(change, "buyer_accepted");
    json["provider_accepted"] = flagOf(change, "provider_accepted");
    json["provider_delta_minor"] = role == CompanionRole::Provider
                                       ? optionalNumber(change, "provider_delta_minor")
                                       : OrderedJson();
    json["duration_minutes"] = integerOf(change, "duration_minutes");
    json["difference_minor"] = integerOf(change, "difference_minor");
    json["allowed_actions"] = textList(companionChangeActions(booking, change, role, m_now));
    return json;
}

OrderedJson CompanionMachine::grantJson(const Json &booking, const Json &grant) const
{
    const auto buyer = m_world.users.byId(integerOf(booking, "buyer_user_id"));
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(integerOf(grant, "id"));
    json["version"] = integerOf(grant, "version");
    // Reported as of now, so an invitation that ran out unanswered reads "expired" to the invitee.
    json["status"] = toStdString(grantStatusAt(grant, m_now));
    json["buyer_name"] = toStdString(buyer ? buyer->nickname.value_or(QString()) : QString());
    json["booking_id"] = idText(integerOf(booking, "id"));
    json["expires_at"] = instant(grant, "expires_at");
    return json;
}

// Reads.

OrderedJson CompanionMachine::booking(qint64 bookingId, qint64 userId)
{
    CompanionRole role = CompanionRole::None;
    const Json found = visible(bookingId, userId, &role);
    return view(found, role);
}

QList<OrderedJson> CompanionMachine::bookings(qint64 userId, const QString &scope,
                                              const QString &group)
{
    static const QHash<QString, QStringList> groups{
        {QStringLiteral("matching"), {kMatching, kHeld}},
        {QStringLiteral("payment"), {kAwaitingPayment, QStringLiteral("PAYMENT_PENDING")}},
        {QStringLiteral("upcoming"), {kBooked}},
        {QStringLiteral("serving"), {kInService, kAwaitingCompletion}},
        {QStringLiteral("completed"), {kCompleted}},
        {QStringLiteral("closed"), {kCancelled, QStringLiteral("CLOSED")}},
    };
    // "after_sales" is named apart because it selects by disputes, whatever the status, and so has
    // no place in the table. An empty group means no filter; any other unknown name is an error.
    if (!group.isEmpty() && group != QLatin1String("after_sales") && !groups.contains(group))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 status_group 无效"));
    QList<Json> all = m_market.bookings();
    // Newest first, with the higher id ahead among equal times, so the order is the same on each
    // call.
    std::sort(all.begin(), all.end(), [](const Json &a, const Json &b) {
        const qint64 at = integerOf(a, "created_at");
        const qint64 bt = integerOf(b, "created_at");
        return at != bt ? at > bt : integerOf(a, "id") > integerOf(b, "id");
    });
    QList<OrderedJson> items;
    for (const Json &booking : all) {
        CompanionRole role = CompanionRole::None;
        if (scope == QLatin1String("buyer")) {
            if (integerOf(booking, "buyer_user_id") != userId)
                continue;
            role = CompanionRole::Buyer;
        } else if (scope == QLatin1String("provider")) {
            if (optionalOf(booking, "provider_user_id") != userId)
                continue;
            role = CompanionRole::Provider;
        } else {
            // Any scope other than the two above lists the orders this person could claim. Testing
            // for their own orders first saves the role lookup.
            if (integerOf(booking, "buyer_user_id") == userId ||
                roleOf(booking, userId) != CompanionRole::Prospect)
                continue;
            role = CompanionRole::Prospect;
        }
        if (group == QLatin1String("after_sales")) {
            // One dispute of any status is enough, so orders with settled disputes are listed too.
            if (booking.at("disputes").empty())
                continue;
        } else if (!group.isEmpty() && !groups.value(group).contains(textOf(booking, "status"))) {
            continue;
        }
        items.append(view(booking, role));
    }
    return items;
}
OrderedJson CompanionMachine::paymentAttempt(qint64 paymentId, qint64 userId)
{
    auto held = heldEntry(m_market.bookings(), "payment_attempts", paymentId,
                          [userId](const Json &booking, const Json &) {
                              return boughtBy(booking, userId);
                          });
    if (!held)
        throw ApiError::notFound(QStringLiteral("付款记录不存在"));
    Json &booking = held->booking;
    Json &attempt = booking["payment_attempts"][held->index];
    // Reading a pending attempt is what completes it: the payment is simulated, so the first query
    // settles it and may book the order. The other open statuses are returned unchanged.
    if (textOf(attempt, "status") == QLatin1String("PENDING"))
        settle(booking, attempt);
    // Found again by id, so the reply shows the attempt as it is after settling.
    return paymentJson(booking, findIn(booking["payment_attempts"], paymentId));
}

OrderedJson CompanionMachine::paymentDetail(qint64 paymentId, qint64 userId)
{
    // The same lookup as paymentAttempt but without settling, so a pending attempt stays pending
    // however often it is read here.
    const auto held = heldEntry(m_market.bookings(), "payment_attempts", paymentId,
                                [userId](const Json &booking, const Json &) {
                                    return boughtBy(booking, userId);
                                });
    if (!held)
        throw ApiError::notFound(QStringLiteral("付款记录不存在"));
    return paymentJson(held->booking, held->entry());
}

OrderedJson CompanionMachine::refundRecord(qint64 refundId, qint64 userId)
{
    const auto held = heldEntry(m_market.bookings(), "refunds", refundId,
                                [userId](const Json &booking, const Json &) {
                                    return boughtBy(booking, userId);
                                });
    if (!held)
        throw ApiError::notFound(QStringLiteral("退款记录不存在"));
    return refundJson(held->booking, held->entry());
}

OrderedJson CompanionMachine::disputeRecord(qint64 disputeId, qint64 userId)
{
    // Disputes seeded before reporters were kept are the buyer's.
    const auto reporterOf = [](const Json &booking, const Json &dispute) {
        return optionalOf(dispute, "reporter_user_id").value_or(integerOf(booking, "buyer_user_id"));
    };
    const auto held = heldEntry(m_market.bookings(), "disputes", disputeId,
                                [userId, &reporterOf](const Json &booking, const Json &dispute) {
                                    // The person who reported a dispute may read it even when they
                                    // did not buy the order, but the refund amount is filled in
                                    // for the buyer only.
                                    return boughtBy(booking, userId) ||
                                           reporterOf(booking, dispute) == userId;
                                });
    if (!held)
        throw ApiError::notFound(QStringLiteral("售后记录不存在"));
    const Json &booking = held->booking;
    const Json &dispute = held->entry();
    const bool buyer = boughtBy(booking, userId);
    OrderedJson item = OrderedJson::object();
    item["id"] = idText(integerOf(dispute, "id"));
    item["booking_id"] = idText(integerOf(booking, "id"));
    item["viewer_role"] = buyer ? "buyer" : "reporter";
    item["status"] = toStdString(textOf(dispute, "status"));
    item["reason"] = toStdString(textOf(dispute, "reason"));
    item["resolution_text"] = toStdString(textOf(dispute, "resolution_text"));
    item["refund_minor"] = buyer ? optionalNumber(dispute, "refund_minor") : OrderedJson();
    item["created_at"] = instant(dispute, "created_at");
    item["updated_at"] = instant(dispute, "updated_at");
    return item;
}

QList<OrderedJson> CompanionMachine::changes(qint64 bookingId, qint64 userId)
{
    CompanionRole role = CompanionRole::None;
    const Json booking = visible(bookingId, userId, &role);
    // A delegate or a prospect can see the order but not its changes, and gets the answer for a
    // missing order.
    if (role != CompanionRole::Buyer && role != CompanionRole::Provider)
        throw notFound();
    // Entries are stored oldest first, so putting each at the front gives the latest first.
    QList<OrderedJson> items;
    for (const Json &change : booking.at("changes"))
        items.prepend(changeJson(booking, change, role));
    return items;
}

QList<OrderedJson> CompanionMachine::cancellationRequests(qint64 bookingId, qint64 userId)
{
    CompanionRole role = CompanionRole::None;
    const Json booking = visible(bookingId, userId, &role);
    if (role != CompanionRole::Buyer && role != CompanionRole::Provider)
        throw notFound();
    QList<OrderedJson> items;
    for (const Json &request : booking.at("cancellation_requests"))
        items.prepend(requestJson(booking, request, role));
    return items;
}

QList<OrderedJson> CompanionMachine::delegateGrants(qint64 userId)
{
    // Each entry travels with its numeric id for sorting, because the JSON holds the id as text,
    // where "9" would sort after "10".
    QList<std::pair<qint64, OrderedJson>> found;
    for (const Json &booking : m_market.bookings())
        for (const Json &grant : booking.at("grants"))
            if (integerOf(grant, "target_user_id") == userId)
                found.append(std::make_pair(integerOf(grant, "id"), grantJson(booking, grant)));
    std::sort(found.begin(), found.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<OrderedJson> items;
    for (const auto &entry : found)
        items.append(entry.second);
    return items;
}

// Writes.

OrderedJson CompanionMachine::act(qint64 bookingId, qint64 userId, const QString &action,
                                  const Json &body)
{
    CompanionRole role = CompanionRole::None;
    Json booking = visible(bookingId, userId, &role);
    // Checked before the permission, so a client acting on an old screen is asked to refresh
    // rather than told that the action is not possible.
    requireCompanionVersion(body, integerOf(booking, "version"));
    const QStringList allowed = allowedActions(booking, role);
    // The path segments and the action names differ, as in "withdraw-claim" and "withdraw_claim",
    // so each branch names the permission it needs.
    const auto require = [&allowed](const char *name) {
        if (!allowed.contains(QString::fromLatin1(name)))
            throw companionNotAllowed();
    };
    if (action == QLatin1String("claim")) {
        require("claim");
        return claim(booking, userId);
    }
    if (action == QLatin1String("withdraw-claim")) {
        require("withdraw_claim");
        return withdrawClaim(booking, userId);
    }
    if (action == QLatin1String("candidate-decisions")) {
        // One path serves two permissions, and the decision in the body picks which is checked.
        // decideCandidate reads the same field again to act on it.
        require(decisionOf(body) == QLatin1String("accept") ? "accept" : "reject");
        return decideCandidate(booking, userId, body);
    }
    if (action == QLatin1String("confirm-zero-payment")) {
        require("confirm_zero_payment");
        return confirmZeroPayment(booking, userId);
    }
    if (action == QLatin1String("cancel")) {
        require("cancel");
        return cancel(booking, userId, body);
    }
    if (action == QLatin1String("fulfillment-events")) {
        // Only these three words may become a permission name. Without the test, a body naming
        // some other allowed action such as "change" would get through to fulfil.
        const QString step = Fields(body).text("action", 32);
        if (step == QLatin1String("start") || step == QLatin1String("end") ||
            step == QLatin1String("confirm_complete"))
            require(step.toLatin1().constData());
        else
            throw Fields(body).invalid("action");
        return fulfil(booking, userId, body);
    }
    if (action == QLatin1String("changes")) {
        require("change");
        return proposeChange(booking, userId, body);
    }
    if (action == QLatin1String("disputes")) {
        require("dispute");
        return openDispute(booking, userId, body);
    }
    if (action == QLatin1String("reviews")) {
        require("review");
        return review(booking, userId, body);
    }
    if (action == QLatin1String("delegate-grants")) {
        require("delegate");
        return inviteDelegate(booking, userId, body);
    }
    throw ApiError::unknownPath();
}

OrderedJson CompanionMachine::claim(Json &booking, qint64 userId)
{
    const auto startAt = optionalOf(booking, "start_at");
    const auto endAt = optionalOf(booking, "end_at");
    // Checked before any field changes. An order lacking either time skips the calendar.
    if (startAt && endAt)
        CompanionCalendar(m_world, m_now).requireDeclaredDays(userId, *startAt, *endAt);
    const auto provider = m_market.provider(userId);
    booking["status"] = toStdString(kHeld);
    booking["provider_user_id"] = userId;
    booking["provider_name"] = toStdString(provider ? provider->displayName : QString());
    // A claim at 12:00 holds until 12:15. Nothing happens at that instant; the first machine built
    // from then on returns the order to matching.
    booking["hold_expires_at"] = m_now + kHoldLife;
    save(booking, CompanionEvent::CandidateHeld, userId);
    // The caller came in as a prospect and is now the provider, so the reply uses the new role.
    return view(booking, CompanionRole::Provider);
}

OrderedJson CompanionMachine::withdrawClaim(Json &booking, qint64 userId)
{
    // Clears the same four fields as a lapse, so the order can be claimed again by anyone
    // suitable, this person included.
    booking["status"] = toStdString(kMatching);
    booking["provider_user_id"] = nullptr;
    booking["provider_name"] = "";
    booking["hold_expires_at"] = nullptr;
    save(booking, CompanionEvent::CandidateWithdrawn, userId,
         QStringLiteral("服务人员已放弃本次抢占"));
    // A short reply rather than a view, since the caller is no longer the order's provider.
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(integerOf(booking, "id"));
    json["status"] = toStdString(kMatching);
    json["version"] = integerOf(booking, "version");
    return json;
}

OrderedJson CompanionMachine::decideCandidate(Json &booking, qint64 userId, const Json &body)
{
    if (decisionOf(body) == QLatin1String("accept")) {
        // The provider stays on the order, and the end of the hold goes, because the person is now
        // chosen and waits for the payment instead.
        booking["status"] = toStdString(kAwaitingPayment);
        booking["hold_expires_at"] = nullptr;
        save(booking, CompanionEvent::CandidateAccepted, userId);
    } else {
        // Keeps the provider's id, which is cleared next and is still needed for the notice.
        const Json before = booking;
        booking["status"] = toStdString(kMatching);
        booking["provider_user_id"] = nullptr;
        booking["provider_name"] = "";
        booking["hold_expires_at"] = nullptr;
        save(booking, CompanionEvent::CandidateRejected, userId);
        // The service person let go is no party any more, but must hear of it.
        if (const auto provider = optionalOf(before, "provider_user_id"))
            notify(*provider, QStringLiteral("预约状态更新"),
                   QStringLiteral("《%1》购买人已申请重新匹配人员")
                       .arg(textOf(booking, "product_title")),
                   QStringLiteral("companion.booking.candidate_rejected"),
                   QStringLiteral("companion_booking"), integerOf(booking, "id"));
    }
    return view(booking, CompanionRole::Buyer);
}

OrderedJson CompanionMachine::confirmZeroPayment(Json &booking, qint64 userId)
{
    // Reached only when payable_minor is not above zero, so the order is booked without a payment
    // attempt.
    booking["status"] = toStdString(kBooked);
    booking["paid_minor"] = 0;
    save(booking, CompanionEvent::ZeroPaymentConfirmed, userId);
    return view(booking, CompanionRole::Buyer);
}

OrderedJson CompanionMachine::cancel(Json &booking, qint64 userId, const Json &body)
{
    // Read first, since a bad reason throws before the order has been edited.
    const QString reason = reasonOf(body);
    booking["status"] = toStdString(kCancelled);
    booking["cancellation_reason"] = toStdString(reason);
    booking["hold_expires_at"] = nullptr;
    // Closing them matters because reading a PENDING attempt settles it, which would otherwise
    // mark a payment as received on a cancelled order.
    for (Json &attempt : booking["payment_attempts"])
        if (isOpenAttempt(attempt)) {
            attempt["status"] = "CLOSED";
            attempt["updated_at"] = m_now;
        }
    // Only what has not gone back yet: 30000 paid and 5000 already refunded gives a refund of
    // 25000.
    const qint64 paid = integerOf(booking, "paid_minor") - integerOf(booking, "refunded_minor");
    refund(booking, paid, QStringLiteral("预约取消退款"));
    save(booking, CompanionEvent::Cancelled, userId);
    // The refund is a second save, so a paid order moves two versions and gets two events. The
    // test matches the one in refund, so the event appears only with a refund row.
    if (paid > 0)
        save(booking, CompanionEvent::RefundSucceeded, userId);
    return view(booking, CompanionRole::Buyer);
}

OrderedJson CompanionMachine::fulfil(Json &booking, qint64 userId, const Json &body)
{
    const QString step = Fields(body).text("action", 32);
    // The buyer confirms completion without a code; start and end need the one shown by the
    // buyer's side.
    if (step == QLatin1String("confirm_complete")) {
        booking["status"] = toStdString(kCompleted);
        booking["completed_at"] = m_now;
        save(booking, CompanionEvent::Completed, userId);
        // The credit follows the stored completion. Completion is allowed only from
        // AWAITING_COMPLETION, so a second confirmation does not get this far.
        creditCompanionSettlement(m_world.db(), booking, m_now);
        return view(booking, CompanionRole::Buyer);
    }
    // Only the latest code of its purpose, within its life, and only once.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6}$"));
    const QString code = Fields(body).text("code", digits);
    // An order without codes, or without one for this step, gives a null that ends in the same
    // error as a wrong or expired code.
    const Json codes = booking.value("codes", Json::object());
    const Json issued = codes.value(toStdString(step), Json());
    if (issued.is_null() || textOf(issued, "code") != code ||
        integerOf(issued, "expires_at") <= m_now)
        throw ApiError(400, 40010, QStringLiteral("确认码错误或已过期，请对方重新出示"));
    // Removed from the copy ahead of the save below, so the used code is gone from the stored
    // order along with the change of status.
    booking["codes"].erase(toStdString(step));
    if (step == QLatin1String("start")) {
        booking["status"] = toStdString(kInService);
        // The actual start, from which decideCancellation works out the fee if both sides end the
        // service early.
        booking["service_started_at"] = m_now;
        save(booking, CompanionEvent::ServiceStart, userId);
    } else {
        booking["status"] = toStdString(kAwaitingCompletion);
        booking["service_ended_at"] = m_now;
        save(booking, CompanionEvent::ServiceEnd, userId);
    }
    return view(booking, CompanionRole::Provider);
}

OrderedJson CompanionMachine::proposeChange(Json &booking, qint64 userId, const Json &body)
{
    // One open change at a time: a ready one still waits for the buyer.
    for (const Json &change : booking.at("changes")) {
        // Uses the status as of now, so a pending change that has lapsed does not block a new one.
        const QString status = changeStatusAt(change, m_now);
        if (status == QLatin1String("pending") || status == QLatin1String("ready"))
            throw stateConflict(QStringLiteral("已有待确认的行程变更"));
    }
    const Fields fields(body);
    const QDateTime start = QDateTime::fromString(fields.text("start_at", 40), Qt::ISODateWithMs);
    if (!start.isValid())
        throw fields.invalid("start_at");
    const auto duration = body.find("duration_minutes");
    // Whole minutes from 1 to 1440 are accepted, so one service lasts a day at most.
    if (duration == body.end() || !duration->is_number_integer() || duration->get<qint64>() < 1 ||
        duration->get<qint64>() > kMaxServiceMinutes)
        throw fields.invalid("duration_minutes");
    const qint64 minutes = duration->get<qint64>();
    const qint64 current = integerOf(booking, "duration_minutes");
    // For this kind of order only the start may move; a different length is refused.
    if (textOf(booking, "source_kind") == QLatin1String("direct_demand_v1") && minutes != current)
        throw ApiError::invalidParameter(QStringLiteral("服务时长保持不变，暂不支持加时"));
    const QString reason = reasonOf(body);
    const CompanionRole role = roleOf(booking, userId);
    // The price follows the length. At 30000 for 120 minutes, a change to 180 gives 60 * 30000 /
    // 120 = 15000, and one to 60 gives -15000. Fractions are cut toward zero, and a current length
    // of 0 gives no difference instead of a division by zero.
    const qint64 difference =
        current > 0 ? (minutes - current) * integerOf(booking, "total_minor") / current : 0;
    const qint64 total = integerOf(booking, "total_minor");
    Json change = Json::object();
    change["id"] = m_market.nextId();
    change["version"] = 1;
    change["status"] = "pending";
    change["reason"] = toStdString(reason);
    change["start_at"] = start.toMSecsSinceEpoch();
    change["end_at"] = start.toMSecsSinceEpoch() + minutes * kMinute;
    change["expires_at"] = m_now + kChangeLife;
    change["created_at"] = m_now;
    // The side that proposes has agreed already, so exactly one of the two flags starts as true.
    change["buyer_accepted"] = role == CompanionRole::Buyer;
    change["provider_accepted"] = role == CompanionRole::Provider;
    change["duration_minutes"] = minutes;
    change["difference_minor"] = difference;
    // The provider takes the same share of the difference as of the whole: with an income of 24000
    // out of 30000, a difference of 15000 adds 12000.
    change["provider_delta_minor"] =
        total > 0 ? difference * integerOf(booking, "provider_income_minor") / total : 0;
    booking["changes"].push_back(change);
    // Only the proposal is stored; the order keeps its times, length and price for now.
    save(booking, CompanionEvent::ChangeRequested, userId);
    return changeJson(booking, change, role);
}

OrderedJson CompanionMachine::openDispute(Json &booking, qint64 userId, const Json &body)
{
    Json dispute = Json::object();
    dispute["id"] = m_market.nextId();
    dispute["status"] = "open";
    dispute["reason"] = toStdString(reasonOf(body));
    dispute["resolution_text"] = "";
    // Null until the dispute is resolved, which tells an undecided refund from a decided one of 0.
    dispute["refund_minor"] = nullptr;
    // Lets disputeRecord show the dispute to the person who filed it.
    dispute["reporter_user_id"] = userId;
    dispute["created_at"] = m_now;
    dispute["updated_at"] = m_now;
    booking["disputes"].push_back(dispute);
    save(booking, CompanionEvent::DisputeOpened, userId);
    return view(booking, CompanionRole::Buyer);
}

OrderedJson CompanionMachine::review(Json &booking, qint64 userId, const Json &body)
{
    // Must be a JSON integer from 1 to 5; a 4.5 or a "5" in quotes is refused.
    const auto rating = body.find("rating");
    if (rating == body.end() || !rating->is_number_integer() || rating->get<qint64>() < 1 ||
        rating->get<qint64>() > 5)
        throw Fields(body).invalid("rating");
    // The text is optional, and a missing one is stored as empty. The limit of 500 applies after
    // trimming.
    const QString content =
        Fields(body).optionalText("content", 4 * kMaxReview).value_or(QString()).trimmed();
    if (content.size() > kMaxReview)
        throw Fields(body).invalid("content");
    Json item = Json::object();
    item["id"] = m_market.nextId();
    item["rating"] = rating->get<qint64>();
    item["content"] = toStdString(content);
    item["created_at"] = m_now;
    // Replaces the null, which takes the review action away and brings the rating into the
    // provider's average.
    booking["review"] = item;
    save(booking, CompanionEvent::ReviewSubmitted, userId, QStringLiteral("已提交服务评价"));
    return view(booking, CompanionRole::Buyer);
}

OrderedJson CompanionMachine::inviteDelegate(Json &booking, qint64 userId, const Json &body)
{
    const Fields fields(body);
    // The id may come as a number or as text. At most 18 digits with no leading zero always fit a
    // qint64, so the conversion below cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
    const auto value = body.find("target_user_id");
    QString text;
    if (value != body.end() && value->is_number_integer())
        text = QString::number(value->get<qint64>());
    else
        text = fields.text("target_user_id", digits);
    const qint64 targetId = text.toLongLong();
    const auto target = m_world.users.byId(targetId);
    // An unknown or restricted account, the buyer, the order's provider and anyone who is not a
    // friend all get one answer, which does not say which rule failed.
    if (!target || target->isRestricted() || targetId == userId ||
        optionalOf(booking, "provider_user_id") == targetId ||
        !m_world.friendships.areFriends(userId, targetId))
        throw forbidden(QStringLiteral("只能邀请好友担任现场联系人"));
    Json grant = Json::object();
    grant["id"] = m_market.nextId();
    grant["version"] = 1;
    grant["status"] = "pending";
    grant["target_user_id"] = targetId;
    grant["expires_at"] = m_now + kGrantLife;
    grant["created_at"] = m_now;
    booking["grants"].push_back(grant);
    save(booking, CompanionEvent::DelegateInvited, userId);
    const auto buyer = m_world.users.byId(userId);
    // The invitee is not a party until they accept, so save does not reach them and they are told
    // here.
    notify(targetId, QStringLiteral("现场联系人邀请"),
           QStringLiteral("%1 邀请你作为现场联系人")
               .arg(buyer ? buyer->nickname.value_or(QString()) : QString()),
           QStringLiteral("companion.delegate.invited"), QStringLiteral("companion_delegate"),
           integerOf(grant, "id"));
    return grantJson(booking, grant);
}

OrderedJson CompanionMachine::confirmationCode(qint64 bookingId, qint64 userId, const Json &body)
{
    CompanionRole role = CompanionRole::None;
    Json booking = visible(bookingId, userId, &role);
    requireCompanionVersion(body, integerOf(booking, "version"));
    const QString purpose = Fields(body).text("action", 16);
    if (purpose != QLatin1String("start") && purpose != QLatin1String("end"))
        throw Fields(body).invalid("action");
    // "start" becomes "start_code" and "end" becomes "end_code", so the role and the status decide
    // together whether a code may be shown.
    if (!allowedActions(booking, role).contains(purpose + QStringLiteral("_code")))
        throw companionNotAllowed();
    // A fresh code replaces the last one of its purpose; the order itself
    // does not change, so no version, event or notice.
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6,
                                                  10, QLatin1Char('0'));
    // The number is padded to six digits, so 4821 becomes "004821" and fits the pattern that
    // fulfil asks for.
    Json issued = Json::object();
    issued["code"] = toStdString(code);
    issued["expires_at"] = m_now + kCodeLife;
    if (!booking.contains("codes") || !booking.at("codes").is_object())
        booking["codes"] = Json::object();
    booking["codes"][toStdString(purpose)] = issued;
    // Stored directly and not through save, so the version that the provider's screen holds stays
    // good for entering the code.
    m_market.save(booking);
    OrderedJson json = OrderedJson::object();
    json["code"] = toStdString(code);
    json["expires_at"] = isoUtc(m_now + kCodeLife);
    return json;
}

OrderedJson CompanionMachine::requestCancellation(qint64 bookingId, qint64 userId, const Json &body)
{
    CompanionRole role = CompanionRole::None;
    Json booking = visible(bookingId, userId, &role);
    requireCompanionVersion(body, integerOf(booking, "version"));
    // Meant only for a running service, where the buyer can no longer cancel alone. Orders from a
    // direct demand do not take such requests.
    if (role != CompanionRole::Buyer || textOf(booking, "status") != kInService ||
        textOf(booking, "source_kind") == QLatin1String("direct_demand_v1"))
        throw companionNotAllowed();
    // One request at a time, so the provider never has two to answer; a rejected one does not stop
    // the buyer from asking again.
    for (const Json &request : booking.at("cancellation_requests"))
        if (textOf(request, "status") == QLatin1String("pending"))
            throw stateConflict(QStringLiteral("已有待处理的取消申请"));
    Json request = Json::object();
    request["id"] = m_market.nextId();
    request["status"] = "pending";
    request["reason"] = toStdString(reasonOf(body));
    request["version"] = 1;
    request["requested_at"] = m_now;
    // Copied so that the request itself shows when the service began, even before a decision.
    request["service_started_at"] = booking.value("service_started_at", Json());
    booking["cancellation_requests"].push_back(request);
    save(booking, CompanionEvent::CancellationRequested, userId);
    return requestJson(booking, request, role);
}

OrderedJson CompanionMachine::decideCancellation(qint64 requestId, qint64 userId, const Json &body)
{
    // Only the request's id is given, so the orders are searched. Each is taken by value, to be
    // edited and saved once found.
    for (Json booking : m_market.bookings()) {
        for (const Json &candidate : booking.at("cancellation_requests")) {
            if (integerOf(candidate, "id") != requestId)
                continue;
            const CompanionRole role = roleOf(booking, userId);
            if (role != CompanionRole::Buyer && role != CompanionRole::Provider)
                throw ApiError::notFound(QStringLiteral("取消申请不存在"));
            Json &request = findIn(booking["cancellation_requests"], requestId);
            // The version meant is the request's own, not the order's, so other changes to the
            // order do not make the answer outdated.
            requireCompanionVersion(body, integerOf(request, "version"));
            const QString decision = decisionOf(body);
            // The buyer can find the request but not decide it. A request whose service has ended
            // meanwhile cannot be decided either.
            if (role != CompanionRole::Provider || textOf(booking, "status") != kInService ||
                textOf(request, "status") != QLatin1String("pending"))
                throw companionNotAllowed();
            request["version"] = integerOf(request, "version") + 1;
            request["decided_at"] = m_now;
            if (decision == QLatin1String("reject")) {
                request["status"] = "rejected";
                // A refusal leaves the order as it was, so it is stored without a new order
                // version or event, and the buyer is told separately.
                m_market.save(booking);
                notify(integerOf(booking, "buyer_user_id"), QStringLiteral("预约状态更新"),
                       QStringLiteral("《%1》接单人员未同意取消，服务继续")
                           .arg(textOf(booking, "product_title")),
                       QStringLiteral("companion.booking.cancellation_rejected"),
                       QStringLiteral("companion_booking"), integerOf(booking, "id"));
                return requestJson(booking, request, role);
            }
            // The fee runs from the real start to now, never past the agreed
            // length; the unserved part goes back.
            const qint64 duration = qMax<qint64>(1, integerOf(booking, "duration_minutes"));
            // Without a recorded start the service counts as starting now, which makes the served
            // time and the fee 0.
            const qint64 started = optionalOf(booking, "service_started_at").value_or(m_now);
            // Whole minutes only, held between 0 and the agreed length, so overtime costs nothing
            // extra and a start in the future does not give a negative fee.
            const qint64 served = qBound<qint64>(0, (m_now - started) / kMinute, duration);
            const qint64 payable = integerOf(booking, "payable_minor");
            // With 30000 payable for 120 minutes and 45 served, the fee is 30000 * 45 / 120 =
            // 11250. Someone who paid in full gets 18750 back, and a provider income of 24000
            // shrinks to 11250 * 24000 / 30000 = 9000.
            const qint64 fee = payable * served / duration;
            const qint64 paid =
                integerOf(booking, "paid_minor") - integerOf(booking, "refunded_minor");
            // Held at 0 for the case where earlier refunds have left less than the fee.
            const qint64 back = qMax<qint64>(0, paid - fee);
            const qint64 income =
                payable > 0 ? fee * integerOf(booking, "provider_income_minor") / payable : 0;
            request["status"] = "accepted";
            request["service_started_at"] = started;
            request["service_ended_at"] = m_now;
            request["payable_minor"] = fee;
            request["refund_minor"] = back;
            request["provider_income_minor"] = income;
            booking["status"] = toStdString(kCancelled);
            booking["service_ended_at"] = m_now;
            booking["cancellation_reason"] = request.at("reason");
            booking["status_reason"] = "双方已同意提前结束服务";
            // Replaces the full income with the reduced one, so it must come after `income` has
            // been worked out from the old figure.
            booking["provider_income_minor"] = income;
            // Placed before the save, so the refund row is stored together with the cancellation.
            // The second save only adds the refund's own event.
            refund(booking, back, QStringLiteral("未服务部分退款"));
            save(booking, CompanionEvent::Cancelled, userId);
            if (back > 0)
                save(booking, CompanionEvent::RefundSucceeded, userId);
            return requestJson(booking, findIn(booking["cancellation_requests"], requestId), role);
        }
    }
    throw ApiError::notFound(QStringLiteral("取消申请不存在"));
}

OrderedJson CompanionMachine::decideGrant(qint64 grantId, qint64 userId, const Json &body)
{
    for (Json booking : m_market.bookings()) {
        for (const Json &candidate : booking.at("grants")) {
            if (integerOf(candidate, "id") != grantId)
                continue;
            // An invitation meant for someone else answers as if it did not exist.
            if (integerOf(candidate, "target_user_id") != userId)
                throw ApiError::notFound(QStringLiteral("授权邀请不存在"));
            Json &grant = findIn(booking["grants"], grantId);
            requireCompanionVersion(body, integerOf(grant, "version"));
            const QString decision = decisionOf(body);
            // An invitation that was answered, revoked or has run out cannot be answered, even
            // though a lapsed one is still stored as pending.
            if (grantStatusAt(grant, m_now) != QLatin1String("pending"))
                throw stateConflict(QStringLiteral("授权邀请已失效"));
            grant["version"] = integerOf(grant, "version") + 1;
            const bool accepted = decision == QLatin1String("accept");
            grant["status"] = accepted ? "accepted" : "rejected";
            // After accepting, the delegate counts as a party but is skipped as the actor, so the
            // notice goes to the buyer and to the provider if there is one.
            save(booking,
                 accepted ? CompanionEvent::DelegateAccepted : CompanionEvent::DelegateRejected,
                 userId);
            return grantJson(booking, findIn(booking["grants"], grantId));
        }
    }
    throw ApiError::notFound(QStringLiteral("授权邀请不存在"));
}

OrderedJson CompanionMachine::revokeGrant(qint64 grantId, qint64 userId, const Json &body)
{
    for (Json booking : m_market.bookings()) {
        for (const Json &candidate : booking.at("grants")) {
            if (integerOf(candidate, "id") != grantId)
                continue;
            // Only the buyer can take a grant back; the delegate and the provider get the answer
            // for a missing one.
            if (integerOf(booking, "buyer_user_id") != userId)
                throw ApiError::notFound(QStringLiteral("授权不存在"));
            Json &grant = findIn(booking["grants"], grantId);
            requireCompanionVersion(body, integerOf(grant, "version"));
            // A lapsed invitation is refused here as well, since there is nothing left to revoke.
            const QString status = grantStatusAt(grant, m_now);
            if (status != QLatin1String("pending") && status != QLatin1String("accepted"))
                throw stateConflict(QStringLiteral("授权已失效"));
            const qint64 target = integerOf(grant, "target_user_id");
            grant["version"] = integerOf(grant, "version") + 1;
            grant["status"] = "revoked";
            save(booking, CompanionEvent::DelegateRevoked, userId);
            // Once revoked, the contact is no longer among the parties that save tells, so this
            // notice is the only one they get.
            notify(target, QStringLiteral("现场联系人授权"),
                   QStringLiteral("购买人已撤销现场联系人授权"),
                   QStringLiteral("companion.delegate.revoked"),
                   QStringLiteral("companion_delegate"), grantId);
            return grantJson(booking, findIn(booking["grants"], grantId));
        }
    }
    throw ApiError::notFound(QStringLiteral("授权不存在"));
}

// The control.

OrderedJson CompanionMachine::payAsBuyer(qint64 bookingId)
{
    Json booking = load(bookingId);
    // Checks the status and the amount but no user or version, as the control acts in the buyer's
    // place.
    if (textOf(booking, "status") != kAwaitingPayment || integerOf(booking, "payable_minor") <= 0)
        throw companionNotAllowed();
    // Reuses an open attempt for the order itself, the last one if there are several. Attempts
    // that belong to a change are left alone.
    Json *open = nullptr;
    for (Json &attempt : booking["payment_attempts"])
        if (isOpenAttempt(attempt) && attempt.at("change_id").is_null())
            open = &attempt;
    if (!open) {
        Json attempt = Json::object();
        attempt["id"] = m_market.nextId();
        attempt["status"] = "PENDING";
        attempt["channel"] = "wechat";
        attempt["amount_minor"] = integerOf(booking, "payable_minor");
        attempt["expires_at"] = m_now + 30 * kMinute;
        attempt["change_id"] = nullptr;
        attempt["created_at"] = m_now;
        attempt["paid_at"] = nullptr;
        attempt["updated_at"] = m_now;
        booking["payment_attempts"].push_back(attempt);
        // Taken after the append, because growing the array may move its entries and `attempt` is
        // only a separate copy.
        open = &booking["payment_attempts"].back();
    }
    // Noted before settling, so that the attempt can be found again for the reply.
    const qint64 attemptId = integerOf(*open, "id");
    settle(booking, *open);
    return paymentJson(booking, findIn(booking["payment_attempts"], attemptId));
}

OrderedJson CompanionMachine::lapseHold(qint64 bookingId)
{
    Json booking = load(bookingId);
    // Ends a hold ahead of its time by the same path as an overdue one, so the event and both
    // notices are the same.
    if (textOf(booking, "status") != kHeld)
        throw companionNotAllowed();
    booking["hold_expires_at"] = m_now;
    lapse(booking);
    OrderedJson json = OrderedJson::object();
    json["id"] = idText(bookingId);
    json["status"] = toStdString(textOf(booking, "status"));
    json["version"] = integerOf(booking, "version");
    return json;
}

OrderedJson CompanionMachine::resolveDispute(qint64 bookingId, qint64 refundMinor,
                                             const QString &resolution)
{
    Json booking = load(bookingId);
    // Points at the last open dispute in the list; the edits below go through it into the order.
    Json *open = nullptr;
    for (Json &dispute : booking["disputes"])
        if (isOpenDispute(dispute))
            open = &dispute;
    if (!open)
        throw stateConflict(QStringLiteral("没有处理中的售后申请"));
    // The refund may be anything from 0 up to what has not gone back yet, and a wrong amount
    // throws before the dispute is touched.
    const qint64 paid = integerOf(booking, "paid_minor") - integerOf(booking, "refunded_minor");
    if (refundMinor < 0 || refundMinor > paid)
        throw ApiError::invalidParameter(QStringLiteral("退款金额无效"));
    (*open)["status"] = "resolved";
    (*open)["resolution_text"] = toStdString(resolution);
    (*open)["refund_minor"] = refundMinor;
    (*open)["updated_at"] = m_now;
    refund(booking, refundMinor, QStringLiteral("售后退款"));
    // With 0 as the actor both the buyer and the provider are told. A refund adds a second save
    // and so a second version.
    save(booking, CompanionEvent::DisputeResolved, 0);
    if (refundMinor > 0)
        save(booking, CompanionEvent::RefundSucceeded, 0);
    return view(booking, CompanionRole::Buyer);
}

Json CompanionMachine::document(qint64 bookingId)
{
    return load(bookingId);
}

qint64 CompanionMachine::versionOf(qint64 bookingId)
{
    return integerOf(load(bookingId), "version");
}

std::optional<qint64> CompanionMachine::pendingRequestOf(qint64 bookingId)
{
    // Looks at the stored status and gives the first pending request; requestCancellation allows
    // only one at a time.
    const Json booking = load(bookingId);
    for (const Json &request : booking.at("cancellation_requests"))
        if (textOf(request, "status") == QLatin1String("pending"))
            return integerOf(request, "id");
    return std::nullopt;
}

std::optional<qint64> CompanionMachine::openGrantOf(qint64 bookingId)
{
    const Json booking = load(bookingId);
    // The same test as for the buyer's view, so a lapsed invitation gives no id.
    const Json *grant = openGrant(booking, m_now);
    return grant ? std::optional(integerOf(*grant, "id")) : std::nullopt;
}

} // namespace orvat::standin

namespace orvat::standin {

// Hooks of the catalogue's quotes and bookings.

Json CompanionMachine::buyersOrder(qint64 bookingId, qint64 userId)
{
    // Gives the buyer a copy to edit and pass to commitAsBuyer. Other roles get the answer for a
    // missing order, even when they may see it.
    CompanionRole role = CompanionRole::None;
    Json booking = visible(bookingId, userId, &role);
    if (role != CompanionRole::Buyer)
        throw notFound();
    return booking;
}

OrderedJson CompanionMachine::commitAsBuyer(Json &booking, CompanionEvent event,
                                            const QString &description)
{
    // Stores the edited copy as it is, without checking version or permission again, so the caller
    // has to do that before editing.
    save(booking, event, integerOf(booking, "buyer_user_id"), description);
    return view(booking, CompanionRole::Buyer);
}

OrderedJson CompanionMachine::createOrder(const Json &fields, qint64 buyerId)
{
    Json b = Json::object();
    b["provider_user_id"] = nullptr;
    b["provider_name"] = "";
    b["workflow"] = "scheduled_service_v1";
    b["cover_image_url"] = "";
    for (const char *key :
         {"hold_expires_at", "quote_expires_at", "service_started_at", "service_ended_at",
          "completed_at", "paid_minor", "refunded_minor", "pending_refund_minor", "review"})
        b[key] = nullptr;
    b["quote_expired"] = false;
    b["status_reason"] = "";
    b["cancellation_reason"] = "";
    // These lists must exist from the start, since the other methods read them with `at`, which
    // throws on a missing key.
    for (const char *list : {"disputes", "payment_attempts", "refunds", "events", "changes",
                             "cancellation_requests", "grants"})
        b[list] = Json::array();
    b["codes"] = Json::object();
    // The caller's fields go over the defaults above but under the ones set below, so they cannot
    // choose the id, buyer, status or version.
    for (const auto &[key, value] : fields.items())
        b[key] = value;
    b["id"] = m_market.nextId();
    b["buyer_user_id"] = buyerId;
    b["status"] = toStdString(kMatching);
    // The save below raises this to 1, so the first version a client sees is 1.
    b["version"] = 0;
    b["created_at"] = m_now;
    // The buyer is the only party so far and also the actor, so nobody is sent a notice.
    save(b, CompanionEvent::Created, buyerId);
    return view(b, CompanionRole::Buyer);
}

} // namespace orvat::standin
