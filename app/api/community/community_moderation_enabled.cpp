#include "community_moderation_enabled.h"

#include "app/api/community/community_moderation_repository.h"
#include "app/session/session_store.h"

#include <memory>

namespace orvat {

QCoro::Task<bool> readCommunityModerationEnabled(Ref ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    // Nothing to ask for a signed-out user: it takes part in nothing.
    if (!identity.userId || identity.userId->isEmpty())
        co_return false;
    const std::shared_ptr<CommunityModerationRepository> repository =
        ref.watch(communityModerationRepositoryProvider);
    co_return co_await repository->enabled();
}

} // namespace orvat
