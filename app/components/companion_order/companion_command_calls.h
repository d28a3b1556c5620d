#pragma once

// The one place the order widgets reach the session's command runner and
// repository, so the actions, the page and the cancellation section send the
// same way: every write through the runner, under its kept key.

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_cancellation_request.h"
#include "framework/json/json.h"
#include "framework/state/provider_container.h"

#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// True while the runner is sending a command.
bool companionRunnerBusy(ProviderContainer &container);
// The runner's error, null when it has none.
std::exception_ptr companionRunnerError(ProviderContainer &container);

// POST /bookings/{id}/{segment}; true when it succeeded.
QCoro::Task<bool> sendCompanionBookingAction(ProviderContainer *container, QString operation,
                                             QString bookingId, QString segment, OrderedJson body);
// POST of a companion path made of fixed text and one id (the grant's
// revocation); true when it succeeded.
QCoro::Task<bool> sendCompanionGrantRevocation(ProviderContainer *container, QString grantId,
                                               qint64 grantVersion);
// A confirmation code for `purpose` ("start" or "end").
QCoro::Task<std::optional<CompanionCode>> sendCompanionCodeRequest(ProviderContainer *container,
                                                                   QString bookingId,
                                                                   qint64 version, QString purpose);
// The payment attempt as the service now knows it, read through the runner.
QCoro::Task<std::optional<CompanionPayment>> runCompanionPaymentQuery(ProviderContainer *container,
                                                                      QString attemptId);
QCoro::Task<std::optional<CompanionCancellationRequest>>
sendCompanionCancellationRequest(ProviderContainer *container, QString bookingId, OrderedJson body);
QCoro::Task<std::optional<CompanionCancellationRequest>>
sendCompanionCancellationDecision(ProviderContainer *container, QString requestId,
                                  OrderedJson body);

// Clears the runner's error (nothing while it sends).
void dismissCompanionRunnerError(ProviderContainer &container);

// The payment attempt a booking waits on, as this session remembered it.
std::optional<QString> companionPendingPaymentOf(ProviderContainer &container,
                                                 const QString &bookingId);
void forgetCompanionPendingPayment(ProviderContainer &container, const QString &bookingId);
// A plain read of the attempt (GET /payment-attempts/{id}); throws on failure.
QCoro::Task<CompanionPayment> readCompanionPayment(ProviderContainer *container, QString attemptId);

// Re-reads everything a booking action may have changed.
void invalidateAfterCompanionBookingAction(ProviderContainer &container, const QString &bookingId);

} // namespace orvat
