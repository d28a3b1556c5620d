#pragma once

#include "framework/state/provider.h"

#include <functional>

namespace orvat {

// What the messages section reloads when fresher content arrived in the
// background: the friend list kept for offline display and the conversation
// list. Both live in their own areas, which fill these in; until then they do
// nothing.
struct MessagesOfflineRefresh
{
    std::function<void()> invalidateOfflineFriendList = [] {};
    std::function<void()> refreshConversationList = [] {};
};

MessagesOfflineRefresh makeMessagesOfflineRefresh(Ref &ref);
inline const Provider<MessagesOfflineRefresh>
    messagesOfflineRefreshProvider(makeMessagesOfflineRefresh);

} // namespace orvat
