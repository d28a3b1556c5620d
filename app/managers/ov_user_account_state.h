#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out clears the ending account's stored current user.
void registerCurrentUserAccountState(AccountStateRegistry &registry);

} // namespace orvat
