#include "creator_repository_provider.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "network_creator_repository.h"

namespace orvat {

namespace {
bool isAuthenticated(const SessionState &session)
{
    return session.isAuthenticated();
}
} // namespace

std::shared_ptr<CreatorRepository> makeCreatorRepository(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const bool authenticated = ref.watch(sessionStoreProvider.select(isAuthenticated));
    const bool terminating = ref.watch(sessionTerminationBarrierProvider);
    const NetworkClient client = *ref.watch(networkClientProvider);

    auto alive = std::make_shared<bool>(true);
    CancellationToken cancelToken;
    auto endReads = [alive, cancelToken]() mutable {
        *alive = false;
        cancelToken.cancel();
    };
    ref.onDispose(endReads);
    // Unwatched, this provider is rebuilt only when next read: the end of the
    // session aborts its reads at once all the same.
    ref.listen(
        sessionIdentityProvider,
        [endReads](const SessionIdentity *, const SessionIdentity &) mutable { endReads(); });
    ref.listen(sessionStoreProvider.select(isAuthenticated),
               [endReads](const bool *, const bool &) mutable { endReads(); });
    ref.listen(sessionTerminationBarrierProvider,
               [endReads](const bool *, const bool &) mutable { endReads(); });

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
    return std::make_shared<NetworkCreatorRepository>(client, std::move(isCurrent), cancelToken);
}

} // namespace orvat
