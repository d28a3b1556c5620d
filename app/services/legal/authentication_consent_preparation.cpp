/*
 * Makes the object a form asks before it goes on, and disposes it together with its provider, so
 * that later asks answer false.
 */
#include "authentication_consent_preparation.h"

namespace orvat {

std::shared_ptr<AuthenticationConsentPreparation>
AuthenticationConsentPreparation::alreadyPrepared()
{
    return std::shared_ptr<AuthenticationConsentPreparation>(new AuthenticationConsentPreparation);
}

bool AuthenticationConsentPreparation::prepare(const std::function<bool()> &formStillCurrent) const
{
    // An empty callback answers false instead of throwing std::bad_function_call.
    return !m_disposed && formStillCurrent && formStillCurrent();
}

std::shared_ptr<AuthenticationConsentPreparation> makeConsentPreparation(Ref &ref)
{
    auto preparation = AuthenticationConsentPreparation::alreadyPrepared();
    ref.onDispose([preparation] { preparation->dispose(); });
    return preparation;
}

} // namespace orvat
