#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The Messages page's chats tab reads the account's conversation list
// controller: the shown list, its reloads and removals.
std::vector<Override> messagesChatsWiring();

} // namespace orvat
