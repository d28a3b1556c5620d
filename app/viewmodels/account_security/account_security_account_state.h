#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out drops who-can-see-my-posts for the next session.
void registerAccountSecurityAccountState(AccountStateRegistry &registry);

} // namespace orvat
