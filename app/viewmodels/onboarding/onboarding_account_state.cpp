#include "onboarding_account_state.h"

#include "app/session/account_state_registry.h"
#include "onboarding_view_model.h"

namespace orvat {

namespace {

// Its place among the invalidations of a sign-out (docs/architecture.md).
constexpr int kOnboardingViewModelRank = 1100;

} // namespace

void registerOnboardingAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kOnboardingViewModelRank, onboardingViewModelProvider);
}

} // namespace orvat
