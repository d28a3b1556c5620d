#pragma once

namespace orvat {

class AccountStateRegistry;

// The creator settings holder goes with the account at sign-out.
void registerCreatorSettingsAccountState(AccountStateRegistry &registry);

} // namespace orvat
