#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out ends the IM connection, last of all its steps.
void registerImAccountState(AccountStateRegistry &registry);

} // namespace orvat
