#include "discover_account_state.h"

#include "app/session/account_state_registry.h"
#include "discover_view_model.h"

namespace orvat {

namespace {

// Its place among the invalidations of a sign-out (docs/architecture.md).
constexpr int kDiscoverViewModelRank = 800;

} // namespace

void registerDiscoverAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kDiscoverViewModelRank, discoverViewModelProvider);
}

} // namespace orvat
