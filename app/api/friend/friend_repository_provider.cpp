/*
 * Builds the friend repository for one session identity and ties it to that session. The
 * repository gets readers that look at the session again on each call, so a request can notice
 * after a wait that its account has gone. Callbacks hold it weakly, so they do not keep it alive.
 */
#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "friend_list_cache_store.h"
#include "network_friend_repository.h"

namespace orvat {

std::shared_ptr<FriendRepository> makeFriendRepository(Ref &ref)
{
    // The cache clean-up lives whenever the repository does.
    ref.watch(friendListCacheLifecycleProvider);
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    // Watched only for the rebuild: a change of either value makes a new repository, with a fresh
    // list token.
    ref.watch(sessionTerminationBarrierProvider);
    ref.watch(httpClientProvider);
    NetworkFriendRepository::Parts parts;
    parts.client = ref.watch(networkClientProvider);
    parts.cache = ref.watch(friendListCacheStoreProvider);
    const Ref build = ref;
    parts.token = [build]() -> std::optional<QString> {
        if (!build.mounted())
            return std::nullopt;
        return build.read(sessionStoreProvider).accessToken;
    };
    // `identity` is the one at build time: built for account A, this gives nothing once B is
    // current.
    parts.scope = [build, identity]() -> std::optional<SessionIdentity> {
        if (!build.mounted() || build.read(sessionIdentityProvider) != identity ||
            build.read(sessionTerminationBarrierProvider) ||
            !build.read(sessionStoreProvider).isAuthenticated())
            return std::nullopt;
        return identity;
    };
    auto repository = std::make_shared<NetworkFriendRepository>(std::move(parts));
    std::weak_ptr<NetworkFriendRepository> weak = repository;
    // Fired at once too, so a repository built while the barrier is up starts with its list
    // requests cancelled.
    ref.listen(
        sessionTerminationBarrierProvider,
        [weak](const bool *, const bool &raised) {
            if (const auto alive = weak.lock(); alive && raised)
                alive->cancelListRequests(); // a sign-out is under way
        },
        Fire::Immediately);
    ref.onDispose([weak] {
        if (const auto alive = weak.lock())
            alive->dispose(); // the session it served has ended
    });
    return repository;
}

} // namespace orvat
