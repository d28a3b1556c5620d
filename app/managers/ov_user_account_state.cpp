#include "ov_user_account_state.h"

#include "app/session/account_state_registry.h"
#include "ov_user_manager_provider.h"

namespace orvat {

namespace {

// Its place among the caches of a sign-out (docs/architecture.md).
constexpr int kCurrentUserCacheRank = 700;

QCoro::Task<> clearCurrentUser(Ref ref, QString accountId)
{
    co_await ref.read(ovUserManagerProvider)->clearUser(accountId);
}

} // namespace

void registerCurrentUserAccountState(AccountStateRegistry &registry)
{
    registry.addTextCacheClearing(kCurrentUserCacheRank, clearCurrentUser);
}

} // namespace orvat
