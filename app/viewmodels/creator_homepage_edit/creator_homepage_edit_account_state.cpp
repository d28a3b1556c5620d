/*
 * Registers the homepage and homepage settings providers for invalidation, under ranks 300 and
 * 400. Nothing is dropped at the time of the call; the registry only receives the ranks and
 * providers here.
 */
#include "creator_homepage_edit_account_state.h"

#include "app/session/account_state_registry.h"
#include "creator_homepage_settings_view_model.h"
#include "creator_homepage_view_model.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md).
constexpr int kCreatorHomepageRank = 300;
constexpr int kCreatorHomepageSettingsRank = 400;

} // namespace

void registerCreatorHomepageEditAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kCreatorHomepageRank, creatorHomepageViewModelProvider);
    registry.addInvalidation(kCreatorHomepageSettingsRank,
                             creatorHomepageSettingsViewModelProvider);
}

} // namespace orvat
