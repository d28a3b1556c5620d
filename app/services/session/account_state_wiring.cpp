#include "account_state_registry.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/chat_cache/chat_read_cache_account_state.h"
#include "app/services/offline/primary_page_cache_provider.h"

namespace orvat {

namespace {

QCoro::Task<> clearPrimaryPages(Ref ref, QString accountId)
{
    co_await ref.read(primaryPageCacheProvider)->clearAccount(accountId);
}

QCoro::Task<> clearCurrentUser(Ref ref, QString accountId)
{
    co_await ref.read(ovUserManagerProvider)->clearUser(accountId);
}

} // namespace

// Each area that keeps state for the signed-in account fills its slots here,
// and nowhere else, so that the whole sign-out reads in one place. Slots of
// areas not in this build yet stay empty.
std::shared_ptr<AccountStateRegistry> makeAccountStateRegistry(Ref &)
{
    auto registry = std::make_shared<AccountStateRegistry>();
    registry->setTextCacheClearing(AccountCache::primaryPage, clearPrimaryPages);
    registry->setTextCacheClearing(AccountCache::currentUser, clearCurrentUser);
    registerChatReadCacheAccountState(*registry);
    return registry;
}

} // namespace orvat
