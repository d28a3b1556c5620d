#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out removes the IM media kept on disk for the ending account (files
// and voice messages opened from chats, pictures waiting for their send)
// among the caches, and ends the IM connection, last of all its steps.
void registerImAccountState(AccountStateRegistry &registry);

} // namespace orvat
