/*
 * Hooks friend data into the account-state registry: one step deletes the cached friend list by
 * account id and two invalidate providers, each registered under its own rank.
 */
#include "friend_account_state.h"

#include "app/session/account_state_registry.h"
#include "friend_list_cache_store.h"
#include "friend_providers.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md).
constexpr int kFriendListCacheRank = 200;
constexpr int kFriendsRank = 1700;
constexpr int kIncomingRequestCountRank = 1800;

// Gets the account id as an argument, so it does not depend on the session still naming that
// account.
QCoro::Task<> clearFriendListCache(Ref ref, qint64 accountId)
{
    co_await ref.read(friendListCacheStoreProvider)->clearAccount(accountId);
}

} // namespace

void registerFriendAccountState(AccountStateRegistry &registry)
{
    registry.addNumberCacheClearing(kFriendListCacheRank, clearFriendListCache);
    registry.addInvalidation(kFriendsRank, friendsProvider);
    registry.addInvalidation(kIncomingRequestCountRank, incomingFriendRequestCountProvider);
}

} // namespace orvat
