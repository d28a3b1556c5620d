#pragma once

#include "app/services/session/account_state_registry.h"

namespace orvat {

// The account-state registry with the slots of areas that sit above the
// services layer (view models), which only the root may name.
std::shared_ptr<AccountStateRegistry> makeRootAccountStateRegistry(Ref &ref);

} // namespace orvat
