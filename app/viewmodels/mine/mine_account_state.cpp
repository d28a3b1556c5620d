/*
 * Registers the own profile and its refresh status with the account state registry, each under its
 * own rank, so that a sign-out invalidates both.
 */
#include "mine_account_state.h"

#include "app/session/account_state_registry.h"
#include "mine_refresh_status.h"
#include "mine_view_model.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md).
constexpr int kMineViewModelRank = 100;
constexpr int kMineRefreshStatusRank = 200;

} // namespace

void registerMineAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kMineViewModelRank, mineViewModelProvider);
    registry.addInvalidation(kMineRefreshStatusRank, mineRefreshStatusProvider);
}

} // namespace orvat
