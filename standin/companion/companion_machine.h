#pragma once

#include "companion_events.h"
#include "companion_market.h"
#include "framework/json/json.h"
#include "http/api_error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class World;

// How an account stands to one order.
enum class CompanionRole {
    None,
    Buyer,
    Provider, // the service person who holds or serves it
    Delegate, // the buyer's on-site contact, once the grant is accepted
    Prospect, // an approved service person who may claim it (MATCHING only)
};

// The refusals of the marketplace.
ApiError companionStale();       // 409 40904 "订单状态已变化，请刷新后重试"
ApiError companionNotAllowed();  // 409 40901: the state or role does not allow it
ApiError companionUnavailable(); // 503 50304: the payment channel is down

// `expected_version` of a request body must be an integer (else 400 40001
// naming it); another value than `current` means the client acts on what it
// saw before a change (companionStale()).
void requireCompanionVersion(const Json &body, qint64 current);

// The marketplace's rules: which account may do what to an order in which
// state, and what each move changes. The server decides every transition;
// each change raises the order's version, appends its event and tells the
// other parties through a system notice. Every method reads the clock once
// (at construction) and lapses due holds first, so a hold past its end is
// back in MATCHING whoever looks.
class CompanionMachine
{
public:
    CompanionMachine(World &world, qint64 now);

    CompanionMarket &market() { return m_market; }

    CompanionRole roleOf(const Json &booking, qint64 userId) const;
    QStringList allowedActions(const Json &booking, CompanionRole role) const;

    // Reads. An order the account has no part in is 404.
    OrderedJson booking(qint64 bookingId, qint64 userId);
    // scope "buyer", "provider" or "available"; group "" for all.
    QList<OrderedJson> bookings(qint64 userId, const QString &scope, const QString &group);
    // The attempt as the buyer sees it; a PENDING one is settled first (the
    // simulated channel query: it always succeeds).
    OrderedJson paymentAttempt(qint64 paymentId, qint64 userId);
    // The record pages' reads, each with its `booking_id`: payments and
    // refunds for the buyer, a dispute also for whoever reported it (its
    // `viewer_role` says which); anyone else gets 404. Reading a payment
    // here never queries the channel.
    OrderedJson paymentDetail(qint64 paymentId, qint64 userId);
    OrderedJson refundRecord(qint64 refundId, qint64 userId);
    OrderedJson disputeRecord(qint64 disputeId, qint64 userId);
    QList<OrderedJson> changes(qint64 bookingId, qint64 userId);
    QList<OrderedJson> cancellationRequests(qint64 bookingId, qint64 userId);
    QList<OrderedJson> delegateGrants(qint64 userId);

    // Writes; `body` carries `expected_version` (of the order, or of the
    // request or grant decided) and the action's fields. Each answers the
    // record it made or changed, as the acting account sees it.
    OrderedJson act(qint64 bookingId, qint64 userId, const QString &action, const Json &body);
    OrderedJson confirmationCode(qint64 bookingId, qint64 userId, const Json &body);
    OrderedJson requestCancellation(qint64 bookingId, qint64 userId, const Json &body);
    OrderedJson decideCancellation(qint64 requestId, qint64 userId, const Json &body);
    OrderedJson decideGrant(qint64 grantId, qint64 userId, const Json &body);
    OrderedJson revokeGrant(qint64 grantId, qint64 userId, const Json &body);

    // What the control makes happen outside the client.
    // The buyer pays in the phone app: the attempt succeeds, the order is BOOKED.
    OrderedJson payAsBuyer(qint64 bookingId);
    // The hold ends now.
    OrderedJson lapseHold(qint64 bookingId);
    // The platform decides the open dispute, refunding `refundMinor`.
    OrderedJson resolveDispute(qint64 bookingId, qint64 refundMinor, const QString &resolution);
    // The whole stored order, codes included (the control's view).
    Json document(qint64 bookingId);
    // The current version of the order, request or grant an act refers to.
    qint64 versionOf(qint64 bookingId);
    std::optional<qint64> pendingRequestOf(qint64 bookingId);
    std::optional<qint64> openGrantOf(qint64 bookingId);

    // Booking actions a client sends as POST /bookings/{id}/<segment>.
    static const QStringList &actionSegments();

    // Hooks of the catalogue's quotes and bookings (companion_quotes.cpp).
    // The order as its buyer holds it; 404 for anyone else.
    Json buyersOrder(qint64 bookingId, qint64 userId);
    // Stores the buyer's change under a new version with its event; the buyer's view.
    OrderedJson commitAsBuyer(Json &booking, CompanionEvent event, const QString &description = {});
    // A new MATCHING order of `buyerId` with the keys a quote decided
    // (`fields`, which win over the defaults); the buyer's view.
    OrderedJson createOrder(const Json &fields, qint64 buyerId);
    // What the trip changes (companion_changes.h) build on.
    qint64 now() const { return m_now; }
    OrderedJson changeView(const Json &booking, const Json &change, CompanionRole role) const
    {
        return changeJson(booking, change, role);
    }
    void saveBooking(Json &booking, CompanionEvent event, qint64 actorId,
                     const QString &description = {})
    {
        save(booking, event, actorId, description);
    }
    void refundBooking(Json &booking, qint64 amount, const QString &reason)
    {
        refund(booking, amount, reason);
    }

private:
    Json load(qint64 bookingId) const;
    Json visible(qint64 bookingId, qint64 userId, CompanionRole *role) const;
    void lapseDue();
    void lapse(Json &booking);
    // Raises the version and appends the event; an event the client has no
    // label for must come with a description.
    void save(Json &booking, CompanionEvent event, qint64 actorId, const QString &description = {});
    void notifyOthers(const Json &booking, qint64 actorId, const QString &summary);
    void notify(qint64 userId, const QString &title, const QString &summary,
                const QString &eventType, const QString &targetType, qint64 targetId);
    void settle(Json &booking, Json &attempt);
    void refund(Json &booking, qint64 amount, const QString &reason);

    OrderedJson view(const Json &booking, CompanionRole role) const;
    OrderedJson requestJson(const Json &booking, const Json &request, CompanionRole role) const;
    OrderedJson changeJson(const Json &booking, const Json &change, CompanionRole role) const;
    OrderedJson grantJson(const Json &booking, const Json &grant) const;
    OrderedJson paymentJson(const Json &booking, const Json &attempt) const;
    OrderedJson refundJson(const Json &booking, const Json &row) const;

    // One move each; the booking is loaded, visible and its version checked.
    OrderedJson claim(Json &booking, qint64 userId);
    OrderedJson withdrawClaim(Json &booking, qint64 userId);
    OrderedJson decideCandidate(Json &booking, qint64 userId, const Json &body);
    OrderedJson confirmZeroPayment(Json &booking, qint64 userId);
    OrderedJson cancel(Json &booking, qint64 userId, const Json &body);
    OrderedJson fulfil(Json &booking, qint64 userId, const Json &body);
    OrderedJson proposeChange(Json &booking, qint64 userId, const Json &body);
    OrderedJson openDispute(Json &booking, qint64 userId, const Json &body);
    OrderedJson review(Json &booking, qint64 userId, const Json &body);
    OrderedJson inviteDelegate(Json &booking, qint64 userId, const Json &body);

    World &m_world;
    CompanionMarket m_market;
    qint64 m_now;
};

} // namespace orvat::standin
