#pragma once

#include "framework/json/json.h"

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

// The event as an order's timeline records it at `at`, with `description`
// when one is given; throws std::logic_error for a described-only event
// without one.
Json companionEventRecord(CompanionEvent event, qint64 at, const QString &description = {});

} // namespace orvat::standin
