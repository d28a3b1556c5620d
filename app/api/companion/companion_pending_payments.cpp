/*
 * Makes an empty map of pending payments, anew whenever the session identity changes.
 */
#include "companion_pending_payments.h"

#include "app/session/session_store.h"

namespace orvat {

std::shared_ptr<CompanionPendingPayments> makeCompanionPendingPayments(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<CompanionPendingPayments>();
}

} // namespace orvat
