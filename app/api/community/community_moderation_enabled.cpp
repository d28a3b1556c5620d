#include "community_moderation_enabled.h"

#include "app/session/session_store.h"

namespace orvat {

QCoro::Task<bool> readCommunityModerationEnabled(Ref ref)
{
    ref.watch(sessionIdentityProvider);
    co_return false;
}

} // namespace orvat
