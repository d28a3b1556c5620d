#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out rebuilds the onboarding view model empty for the next account.
void registerOnboardingAccountState(AccountStateRegistry &registry);

} // namespace orvat
