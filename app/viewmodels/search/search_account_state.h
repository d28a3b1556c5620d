#pragma once

namespace orvat {

class AccountStateRegistry;

// The sign-out rebuilds the search entry empty, so the next account never
// sees the last one's searches.
void registerSearchAccountState(AccountStateRegistry &registry);

} // namespace orvat
