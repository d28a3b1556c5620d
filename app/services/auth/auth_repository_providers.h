#pragma once

#include "app/api/auth/auth_repository.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// Registration, forgotten password, password change, the SMS code of phone
// binding, binding a provider from the account page and the current-user
// bootstrap: legal-bound where a body needs consent.
std::shared_ptr<AuthRepository> makeAuthRepository(Ref &ref);
inline const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(makeAuthRepository);

// The sign-in page and its password set-up and phone-binding submits:
// anonymous, flat bodies.
std::shared_ptr<AuthRepository> makeCurrentPageLoginAuthRepository(Ref &ref);
inline const Provider<std::shared_ptr<AuthRepository>>
    currentPageLoginAuthRepositoryProvider(makeCurrentPageLoginAuthRepository);

} // namespace orvat
