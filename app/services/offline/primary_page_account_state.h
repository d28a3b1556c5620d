#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out clears the ending account's copies of the main pages.
void registerPrimaryPageAccountState(AccountStateRegistry &registry);

} // namespace orvat
