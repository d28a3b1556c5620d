#pragma once

#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_change.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// One trip change, read by its id (GET /changes/{id}).
QCoro::Task<CompanionChange> loadCompanionChangeDetail(Ref ref, QString changeId);
inline const FutureProviderFamily<CompanionChange, QString>
    companionChangeDetailProvider(loadCompanionChangeDetail, AutoDispose);

// A decision on a trip change, in the order its buttons take.
enum class CompanionChangeAction { Accept, Reject, Confirm, Pay };

// The `allowed_actions` name ("accept").
QString companionChangeActionName(CompanionChangeAction action);
// The button's text ("同意变更").
QString companionChangeActionLabel(CompanionChangeAction action);

// Why the page shows nothing of the change: the change or the booking is not
// the route's, or the viewer is neither party. Nothing when it may be shown.
std::optional<QString> companionChangeRefusal(const CompanionChange &change,
                                              const CompanionBooking &booking,
                                              const QString &routeBookingId,
                                              const QString &routeChangeId);

// The buttons the viewer gets: the server's list, in button order, with
// confirm and pay for the buyer only, and none on an order of another workflow.
QList<CompanionChangeAction> companionChangeButtons(const CompanionChange &change,
                                                    const CompanionBooking &booking);

// Whether an action goes to the payment flow instead of a decision.
bool companionChangeActionPays(CompanionChangeAction action, const CompanionChange &change);

// The buyer's cost line ("需要补付 ¥50.00").
QString companionChangeCostLabel(const CompanionChange &change, const CompanionBooking &booking);
// The explanation under the status.
QString companionChangeExplanation(const CompanionChange &change);
// The service person's line; nothing without `provider_delta_minor`.
std::optional<QString> companionChangeProviderDelta(const CompanionChange &change);

} // namespace orvat
