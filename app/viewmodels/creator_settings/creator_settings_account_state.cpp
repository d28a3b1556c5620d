#include "creator_settings_account_state.h"

#include "app/session/account_state_registry.h"
#include "creator_settings_view_model.h"

namespace orvat {

void registerCreatorSettingsAccountState(AccountStateRegistry &registry)
{
    // Its place in the sign-out (docs/architecture.md).
    registry.addInvalidation(500, creatorSettingsViewModelProvider);
}

} // namespace orvat
