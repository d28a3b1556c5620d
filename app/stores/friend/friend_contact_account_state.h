#pragma once

namespace orvat {

class AccountStateRegistry;

// At sign-out the address-book matches go with the account.
void registerFriendContactAccountState(AccountStateRegistry &registry);

} // namespace orvat
