#include "chat_read_cache_account_state.h"

#include "app/session/account_state_registry.h"
#include "chat_read_cache_provider.h"

namespace orvat {

namespace {

// After the current user (700) among the text caches (docs/architecture.md).
constexpr int kChatReadCacheRank = 800;

// Scoping the cache to nobody destroys the account's cache; waiting for the
// queue lets the sign-out end only once it is gone.
QCoro::Task<> destroyChatReadCache(Ref ref, QString)
{
    const std::shared_ptr<EncryptedChatReadCache> cache = ref.read(encryptedChatReadCacheProvider);
    cache->configure(std::nullopt, -1);
    co_await cache->whenSettled();
}

} // namespace

void registerChatReadCacheAccountState(AccountStateRegistry &registry)
{
    registry.addTextCacheClearing(kChatReadCacheRank, destroyChatReadCache);
}

} // namespace orvat
