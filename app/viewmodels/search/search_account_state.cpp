#include "search_account_state.h"

#include "app/session/account_state_registry.h"
#include "search_view_model.h"

namespace orvat {

namespace {

// Its place among the invalidations of a sign-out, beside the other content
// view models (docs/architecture.md).
constexpr int kSearchViewModelRank = 1050;

} // namespace

void registerSearchAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kSearchViewModelRank, searchViewModelProvider);
}

} // namespace orvat
