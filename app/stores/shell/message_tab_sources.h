#pragma once

#include "framework/state/provider.h"

#include <functional>

namespace orvat {

// What the message tab of the shell shows and asks for. The conversation
// list and the message centre supply them when they land: the badge is the
// unread count of the shown conversations plus the message centre's four
// counters (0 while loading); a tap on the tab refreshes the message
// centre's summary without waiting. Until then: no badge, nothing to refresh.
inline const Provider<int> messageTabBadgeCountProvider([](Ref &) { return 0; });

using MessageCenterRefresh = std::function<void()>;
MessageCenterRefresh noMessageCenterRefresh(Ref &ref);
inline const Provider<MessageCenterRefresh> messageCenterRefreshProvider(noMessageCenterRefresh);

// The badge text for `count`: "99+" above 99, the number above 0, else
// nothing (no badge).
QString messageBadgeLabel(int count);

} // namespace orvat
