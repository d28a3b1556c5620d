/*
 * Takes the registry from makeAccountStateRegistry and ties its onboardingViewModel slot to
 * onboardingViewModelProvider before the caller gets it.
 */
#include "account_state_root.h"

#include "app/viewmodels/onboarding/onboarding_view_model.h"

namespace orvat {

std::shared_ptr<AccountStateRegistry> makeRootAccountStateRegistry(Ref &ref)
{
    auto registry = makeAccountStateRegistry(ref);
    registry->setInvalidation(AccountStateHolder::onboardingViewModel, onboardingViewModelProvider);
    return registry;
}

} // namespace orvat
