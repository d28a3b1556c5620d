/*
 * Compares each session state with the one before it and clears the cached user of an account that
 * was left.
 */
#include "ov_user_cache_lifecycle.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "ov_user_manager_provider.h"

namespace orvat {

namespace {
QString trimmedUserId(const SessionState &state)
{
    return state.userId ? state.userId->trimmed() : QString();
}
} // namespace

std::monostate followSessionForOVUserCache(Ref &ref)
{
    const std::shared_ptr<OVUserManager> manager = ref.watch(ovUserManagerProvider);
    const Logger logger = ref.watch(loggerProvider);
    // The listener shares ownership of the manager, so it can still be used whenever the session
    // changes.
    ref.listen(sessionStoreProvider, [manager, logger](const SessionState *previous,
                                                       const SessionState &next) {
        if (!previous)
            return;
        const QString previousId = trimmedUserId(*previous);
        if (previousId.isEmpty())
            return;
        // Going from "u1" to " u1 " while signed in keeps the copy; going to "u2", or staying "u1"
        // but no longer authenticated, clears "u1". A user already cached for "u2" stays current,
        // as clearUser resets the current id only when it matches.
        if (trimmedUserId(next) == previousId && next.isAuthenticated())
            return;
        // A copy that outlives its account is only stale data: log and go on.
        spawn(manager->clearUser(previousId), QStringLiteral("ov_user_cache.clear"), logger);
    });
    return {};
}

} // namespace orvat
