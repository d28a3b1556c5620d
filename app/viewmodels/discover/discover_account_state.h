#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out rebuilds the discover tab empty for the next account.
void registerDiscoverAccountState(AccountStateRegistry &registry);

} // namespace orvat
