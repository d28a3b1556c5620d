#include "friend_contact_account_state.h"

#include "app/session/account_state_registry.h"
#include "friend_contact_matches.h"

namespace orvat {

namespace {
// Its place in the sign-out (docs/architecture.md).
constexpr int kFriendContactMatchesRank = 1900;
} // namespace

void registerFriendContactAccountState(AccountStateRegistry &registry)
{
    registry.addInvalidation(kFriendContactMatchesRank, friendContactMatchesProvider);
}

} // namespace orvat
