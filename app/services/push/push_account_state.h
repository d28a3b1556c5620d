#pragma once

namespace orvat {

class AccountStateRegistry;

// The sign-out's push step (the registration removed) and its notification
// step (the account's delivered notifications closed), each awaited.
void registerPushAccountState(AccountStateRegistry &registry);

} // namespace orvat
