/*
 * Gets the flag from the shared repository and watches the session identity, whose value it
 * ignores, so that an identity change triggers a new read.
 */
#include "community_moderation_enabled.h"

#include "app/api/community/community_moderation_repository.h"
#include "app/session/session_store.h"

#include <memory>

namespace orvat {

QCoro::Task<bool> readCommunityModerationEnabled(Ref ref)
{
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<CommunityModerationRepository> repository =
        ref.watch(communityModerationRepositoryProvider);
    co_return co_await repository->enabled();
}

} // namespace orvat
