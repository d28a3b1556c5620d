/*
 * Builds the display cache and keeps its account in step with two inputs, the session and the
 * sign-out barrier. A change in either one runs configureFor with the new value from the callback
 * and a fresh read of the other, so both paths apply the same rule. The listeners hold the cache
 * weakly, while the dispose callback holds it strongly.
 */
#include "primary_page_cache_provider.h"

#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "display_cache_names.h"

namespace orvat {

namespace {

// The session's account while it is signed in and no sign-out is under way.
void configureFor(PrimaryPageCache &cache, const SessionState &session, bool terminating)
{
    std::optional<QString> account;
    if (session.isAuthenticated() && !terminating)
        account = session.userId;
    cache.configure(account, session.generation);
}

} // namespace

std::shared_ptr<PrimaryPageCache> makePrimaryPageCache(Ref &ref)
{
    auto cache = PrimaryPageCache::create(
        ref.read(primaryPageCacheModeProvider),
        {ref.read(preferencesProvider), ref.read(secureStoreProvider), ref.read(clockProvider),
         ref.read(loggerProvider), DisplayCacheNames::environmentScope(AppConfig::apiBaseUrl())});
    // Applied once by hand so that the cache is configured before it is returned, without waiting
    // for a change.
    configureFor(*cache, ref.read(sessionStoreProvider),
                 ref.read(sessionTerminationBarrierProvider));

    const std::weak_ptr<PrimaryPageCache> weak = cache;
    // A copy for the callbacks, which run after this call has returned.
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
    ref.onDispose([cache] { cache->dispose(); });
    return cache;
}

} // namespace orvat
