#pragma once

namespace orvat {

class AccountStateRegistry;

// At sign-out: the message centre's repository and counters, the group
// conversation profiles and the group override stores start over empty.
void registerMessagesAccountState(AccountStateRegistry &registry);

} // namespace orvat
