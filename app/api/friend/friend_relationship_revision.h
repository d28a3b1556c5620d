#pragma once

#include "framework/state/state_provider.h"

namespace orvat {

// Counts the friendships this device ended (a block, a removal). Lists of
// friend requests and candidates watch it, so they read again at once.
inline const StateProvider<int> friendRelationshipRevisionProvider(0);

} // namespace orvat
