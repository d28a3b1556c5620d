/*
 * Ties a provider's reads to the session it was built under. The session values are watched and
 * captured at build time, and the returned check compares them with the current ones on each call.
 * A shared flag and a cancellation token end the scope on disposal, or earlier with atOnce.
 */
#include "session_read_scope.h"

#include "app/session/session_store.h"

#include <memory>

namespace orvat {

namespace {
bool isAuthenticated(const SessionState &session)
{
    return session.isAuthenticated();
}
} // namespace

SessionReadScope watchSessionReadScope(Ref &ref, SessionEndAbortsReads abort)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const bool authenticated = ref.watch(sessionStoreProvider.select(isAuthenticated));
    const bool terminating = ref.watch(sessionTerminationBarrierProvider);

    // Shared, because the closures are copied and must all see the same flag.
    auto alive = std::make_shared<bool>(true);
    CancellationToken cancelToken;
    auto endReads = [alive, cancelToken]() mutable {
        *alive = false;
        cancelToken.cancel();
    };
    ref.onDispose(endReads);
    if (abort == SessionEndAbortsReads::atOnce) {
        ref.listen(
            sessionIdentityProvider,
            [endReads](const SessionIdentity *, const SessionIdentity &) mutable { endReads(); });
        ref.listen(sessionStoreProvider.select(isAuthenticated),
                   [endReads](const bool *, const bool &) mutable { endReads(); });
        ref.listen(sessionTerminationBarrierProvider,
                   [endReads](const bool *, const bool &) mutable { endReads(); });
    }

    // Fixed for this build: a scope built while signed out stays unusable after a sign-in, until
    // the provider is rebuilt.
    const bool usable = authenticated && !terminating;
    // Held behind a pointer: GCC 12 warns falsely on copying a closure that holds
    // an optional QString by value.
    auto built = std::make_shared<const SessionIdentity>(identity);
    auto isCurrent = [ref, alive, usable, built] {
        // `alive` falls with this build, before `ref` could no longer read.
        return *alive && usable && ref.read(sessionStoreProvider).isAuthenticated() &&
               ref.read(sessionIdentityProvider) == *built &&
               !ref.read(sessionTerminationBarrierProvider);
    };
    return {std::move(isCurrent), cancelToken};
}

} // namespace orvat
