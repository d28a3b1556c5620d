#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out drops the own profile and its refresh status for the next session.
void registerMineAccountState(AccountStateRegistry &registry);

} // namespace orvat
