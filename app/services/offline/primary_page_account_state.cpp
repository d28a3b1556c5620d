#include "primary_page_account_state.h"

#include "app/session/account_state_registry.h"
#include "primary_page_cache_provider.h"

namespace orvat {

namespace {

// Its place among the caches of a sign-out (docs/architecture.md).
constexpr int kPrimaryPageCacheRank = 100;

QCoro::Task<> clearPrimaryPages(Ref ref, QString accountId)
{
    co_await ref.read(primaryPageCacheProvider)->clearAccount(accountId);
}

} // namespace

void registerPrimaryPageAccountState(AccountStateRegistry &registry)
{
    registry.addTextCacheClearing(kPrimaryPageCacheRank, clearPrimaryPages);
}

} // namespace orvat
