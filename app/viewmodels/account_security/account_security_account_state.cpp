#include "account_security_account_state.h"

#include "app/session/account_state_registry.h"
#include "post_visibility_view_model.h"

namespace orvat {

namespace {

// Its place in the sign-out (docs/architecture.md).
constexpr int kPostVisibilityRank = 600;

} // namespace

void registerAccountSecurityAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kPostVisibilityRank, postVisibilityViewModelProvider);
}

} // namespace orvat
