#pragma once

namespace orvat {

class AccountStateRegistry;

// The sign-out's steps for groups: the summary cache of the account that
// leaves, and the membership refresh coordinator rebuilt empty.
void registerChatGroupAccountState(AccountStateRegistry &registry);

} // namespace orvat
