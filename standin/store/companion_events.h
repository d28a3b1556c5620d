#pragma once

#include <QList>
#include <QString>

namespace orvat::standin {

// What an order's timeline records. The first group is the event vocabulary
// the client labels itself; the second has no label there, so those events
// always carry words of their own (a description) for the timeline to show.
enum class CompanionEvent {
    Created,
    CandidateHeld,
    CandidateAccepted,
    CandidateRejected,
    DemandRevised,
    CancellationRequested,
    Cancelled,
    ZeroPaymentConfirmed,
    PaymentConfirmed,
    ServiceStart,
    ServiceEnd,
    Completed,
    CompletedAfterConfirmationWindow,
    ChangeRequested,
    ChangeCommitted,
    ChangeExpired,
    ReplacementOffered,
    ReplacementDecided,
    ReplacementExpired,
    ReplacementHandoverCompleted,
    DelegateInvited,
    DelegateAccepted,
    DelegateRejected,
    DelegateRevoked,
    DisputeOpened,
    DisputeResolved,
    RefundSucceeded,
    AdminFulfillmentVerified,
    SettlementCredited,
    HoldExpired,
    SegmentAppeal,
    TaskReviewed,

    // Described only.
    CandidateWithdrawn,
    ChangeDecided,
    ReviewSubmitted,
    Requoted,
    Closed,
};

// Every event, in the order above.
const QList<CompanionEvent> &allCompanionEvents();

// The event's "type" on the wire.
const char *companionEventType(CompanionEvent event);

// The vocabulary's label; empty for an event recorded only with a description.
QString companionEventLabel(CompanionEvent event);

inline bool isDescribedOnly(CompanionEvent event)
{
    return companionEventLabel(event).isEmpty();
}

} // namespace orvat::standin
