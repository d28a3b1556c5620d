#pragma once

#include "app/api/friend/friend_providers.h"
#include "app/models/im/guards/c2c_guard_snapshot.h"

namespace orvat {

// The friend list as every screen shows it: read through the display cache
// when that is on (and read again whenever the live list settles fresh),
// else live; without the friends whose private chat ended (by guard record
// or IM id) and those removed on this device that were not reopened since.
// The filter applies to the data a reload or a failure still carries too.
AsyncValue<CursorPage<FriendSummary>> visibleFriendsOf(Ref &ref);
inline const Provider<AsyncValue<CursorPage<FriendSummary>>>
    visibleFriendsProvider(visibleFriendsOf);

// Whether a friend stays on screen.
bool isFriendVisible(const FriendSummary &friendSummary, const C2cGuardSnapshot &guards,
                     const QSet<QString> &terminatedPeers, const LocallyRemovedFriends &removed);

} // namespace orvat
