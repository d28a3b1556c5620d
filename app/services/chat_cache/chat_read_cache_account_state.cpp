#include "chat_read_cache_account_state.h"

#include "app/services/session/account_state_registry.h"
#include "chat_read_cache_provider.h"

namespace orvat {

namespace {

// Scoping the cache to nobody destroys the account's cache; waiting for the
// queue lets the sign-out end only once it is gone.
QCoro::Task<> destroyChatReadCache(Ref ref, QString)
{
    const std::shared_ptr<ChatReadCache> cache = ref.read(chatReadCacheProvider);
    cache->configure(std::nullopt, -1);
    co_await cache->whenSettled();
}

} // namespace

void registerChatReadCacheAccountState(AccountStateRegistry &registry)
{
    registry.setTextCacheClearing(AccountCache::chatRead, destroyChatReadCache);
}

} // namespace orvat
