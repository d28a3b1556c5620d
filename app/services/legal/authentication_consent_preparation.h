#pragma once

#include "framework/state/provider.h"

#include <functional>
#include <memory>

namespace orvat {

// What a sign-in, registration or password form asks before it sends a
// request. Basic consent is already guaranteed by the consent gate, and the
// forms take their consents and proofs from the legal runtime, so nothing is
// fetched: it only answers whether the form is still the current one.
class AuthenticationConsentPreparation
{
public:
    static std::shared_ptr<AuthenticationConsentPreparation> alreadyPrepared();

    // False once disposed, else whatever `formStillCurrent` says.
    bool prepare(const std::function<bool()> &formStillCurrent) const;
    void dispose() { m_disposed = true; }

private:
    AuthenticationConsentPreparation() = default;
    bool m_disposed = false;
};

std::shared_ptr<AuthenticationConsentPreparation> makeConsentPreparation(Ref &ref);
// The sign-in page's.
inline const Provider<std::shared_ptr<AuthenticationConsentPreparation>>
    loginConsentPreparationProvider(makeConsentPreparation, AutoDispose);
// The registration and password pages'.
inline const Provider<std::shared_ptr<AuthenticationConsentPreparation>>
    authenticationConsentPreparationProvider(makeConsentPreparation, AutoDispose);

} // namespace orvat
