/*
 * Builds the chat read cache from the provider graph and keeps it scoped to the session. The
 * session store and the termination barrier both feed one function, so a change in either
 * configures the cache from the pair. Peers reported as ended have their conversations cleared in
 * the background. The listeners hold the cache weakly, while the dispose handler holds it strongly
 * so that it can still be closed.
 */
#include "chat_read_cache_provider.h"

#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "native_chat_cache_files.h"
#include "secure_chat_cache_keys.h"

namespace orvat {

namespace {

// The signed-in account while no sign-out runs; a sign-out scopes the cache
// to nobody with generation -1.
void configureFor(EncryptedChatReadCache &cache, const SessionState &session, bool terminating)
{
    // The barrier outranks the session: with user 42 at generation 7 still authenticated, raising
    // it moves the cache from (42, 7) to (none, -1), which queues the removal of 42's cache.
    if (terminating) {
        cache.configure(std::nullopt, -1);
        return;
    }
    cache.configure(session.isAuthenticated() ? session.userId : std::nullopt, session.generation);
}

void clearEndedPeers(const std::shared_ptr<EncryptedChatReadCache> &cache,
                     const QSet<QString> &peers, const Logger &logger)
{
    // The whole new set arrives here, so a peer that stays in it is cleared again on each change.
    for (const QString &peer : peers)
        spawn(cache->clear(ImConversationKey{ImConversationKind::c2c, peer}),
              QStringLiteral("chat_read_cache.ended_peer"), logger);
}

} // namespace

ChatReadCacheMode shippedChatReadCacheMode()
{
#if SORVANE_CHAT_READ_CACHE
    return ChatReadCacheMode::Enabled;
#else
    return ChatReadCacheMode::Disabled;
#endif
}

std::shared_ptr<EncryptedChatReadCache> makeEncryptedChatReadCache(Ref &ref)
{
    const Logger logger = ref.read(loggerProvider);
    auto cache = EncryptedChatReadCache::create(
        ref.read(chatReadCacheModeProvider),
        {createChatCacheFiles(ref.read(chatCacheShareCodecProvider)),
         std::make_shared<SecureChatCacheKeys>(ref.read(secureStoreProvider)),
         ref.read(clockProvider), logger,
         AppConfig::environment() + QLatin1Char(':') + AppConfig::apiBaseUrl()});
    // Applies the present state once, before the listeners below take over for later changes.
    configureFor(*cache, ref.read(sessionStoreProvider),
                 ref.read(sessionTerminationBarrierProvider));

    const std::weak_ptr<EncryptedChatReadCache> weak = cache;
    const Ref reader = ref;
    ref.listen(sessionStoreProvider,
               [weak, reader](const SessionState *, const SessionState &next) {
                   if (const auto c = weak.lock())
                       configureFor(*c, next, reader.read(sessionTerminationBarrierProvider));
               });
    ref.listen(sessionTerminationBarrierProvider, [weak, reader](const bool *, const bool &raised) {
        if (const auto c = weak.lock())
            configureFor(*c, reader.read(sessionStoreProvider), raised);
    });
    ref.listen(chatReadCacheEndedPeersProvider,
               [weak, logger](const QSet<QString> *, const QSet<QString> &peers) {
                   if (const auto c = weak.lock())
                       clearEndedPeers(c, peers, logger);
               });
    ref.onDispose([cache, logger] {
        spawn(cache->close(), QStringLiteral("chat_read_cache.close"), logger);
    });
    return cache;
}

} // namespace orvat
