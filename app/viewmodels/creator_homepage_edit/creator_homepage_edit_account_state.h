#pragma once

namespace orvat {

class AccountStateRegistry;

// A sign-out drops the creator's homepage documents for the next session.
void registerCreatorHomepageEditAccountState(AccountStateRegistry &registry);

} // namespace orvat
