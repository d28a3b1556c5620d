/*
 * Selects the open payment attempts of a booking that are not yet marked as sent, and leaves the
 * marking to the caller.
 */
#include "companion_payment_checks.h"

#include "app/models/companion/companion_booking.h"

namespace orvat {

bool CompanionPaymentChecks::applies(const CompanionBooking &booking)
{
    return booking.viewerRole == QLatin1String("buyer") &&
           booking.workflow == QLatin1String("scheduled_service_v1");
}

QStringList CompanionPaymentChecks::due(const CompanionBooking &booking) const
{
    QStringList ids;
    if (!applies(booking))
        return ids;
    for (const auto &attempt : booking.paymentAttempts) {
        // The result is searched as well, so an attempt id that occurs twice is returned once.
        if (attempt.isOpen() && !m_checked.contains(attempt.id) && !ids.contains(attempt.id))
            ids.append(attempt.id);
    }
    return ids;
}

} // namespace orvat
