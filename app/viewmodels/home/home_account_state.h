#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out clears the ending account's home cache and rebuilds the home
// tab for the next session.
void registerHomeAccountState(AccountStateRegistry &registry);

} // namespace orvat
