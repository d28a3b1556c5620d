/*
 * Registers two pieces of sign-out work with the account state registry: a coroutine that clears
 * one account's cached home content, and the invalidation of the home view model provider.
 */
#include "home_account_state.h"

#include "app/api/home/home_content_cache_store.h"
#include "app/session/account_state_registry.h"
#include "home_view_model.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md).
constexpr int kHomeContentCacheRank = 400;
constexpr int kHomeViewModelRank = 700;

QCoro::Task<> clearHomeContentCache(Ref ref, QString accountId)
{
    // The shared_ptr held here keeps the store alive across the await.
    const std::shared_ptr<HomeContentCacheStore> store = ref.read(homeContentCacheStoreProvider);
    co_await store->clearAccount(accountId);
}

} // namespace

void registerHomeAccountState(AccountStateRegistry &registry)
{
    registry.addTextCacheClearing(kHomeContentCacheRank, clearHomeContentCache);
    registry.addInvalidation(kHomeViewModelRank, homeViewModelProvider);
}

} // namespace orvat
