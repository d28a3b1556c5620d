#pragma once

namespace orvat {

class AccountStateRegistry;

// The sign-out's steps for groups: the summary cache and the creation draft
// of the account that leaves, the draft and the membership refresh
// coordinator rebuilt for the next one.
void registerChatGroupAccountState(AccountStateRegistry &registry);

} // namespace orvat
