#pragma once

namespace orvat {

class AccountStateRegistry;

// The like switch's cache cleared for the ending account (rank 500), the like
// client (1400) and the like holder (1500) rebuilt for the next one.
void registerNotificationSettingsAccountState(AccountStateRegistry &registry);

} // namespace orvat
