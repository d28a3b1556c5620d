#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out destroys the ending account's chat cache: its key, its binding
// entry and its folder, before the sign-out completes.
void registerChatReadCacheAccountState(AccountStateRegistry &registry);

} // namespace orvat
