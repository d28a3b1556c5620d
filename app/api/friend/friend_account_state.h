#pragma once

namespace orvat {

class AccountStateRegistry;

// At sign-out: the account's cached friend list goes, and the friend list
// and the request count load again for the next session.
void registerFriendAccountState(AccountStateRegistry &registry);

} // namespace orvat
