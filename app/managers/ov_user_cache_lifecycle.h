#pragma once

#include "framework/state/provider.h"

#include <variant>

namespace orvat {

// Forgets the previous account's current-user copy whenever the session
// leaves it: signing out, being signed out, or switching to another account.
// The root widget watches it for the whole run.
std::monostate followSessionForOVUserCache(Ref &ref);
inline const Provider<std::monostate> ovUserCacheLifecycleProvider(followSessionForOVUserCache);

} // namespace orvat
