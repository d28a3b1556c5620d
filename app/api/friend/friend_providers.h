#pragma once

#include "friend_repository.h"

#include <QHash>

namespace orvat {

// The whole friend list of the session, 50 a page and at most 100 pages, as
// one page: every item in service order, the last next cursor, and
// `hasMore` exactly when that cursor is not empty. Empty without a request
// while signed out or during a sign-out, and empty when the session moves
// on while it loads.
QCoro::Task<CursorPage<FriendSummary>> loadFriends(Ref ref);
inline const FutureProvider<CursorPage<FriendSummary>> friendsProvider(loadFriends, AutoDispose);

// The same list read through the display cache when that is on.
QCoro::Task<CursorPage<FriendSummary>> loadOfflineFriends(Ref ref);
inline const FutureProvider<CursorPage<FriendSummary>> offlineFriendsProvider(loadOfflineFriends,
                                                                              AutoDispose);

// The pending incoming friend requests, counted over the same paging.
QCoro::Task<int> loadIncomingFriendRequestCount(Ref ref);
inline const FutureProvider<int> incomingFriendRequestCountProvider(loadIncomingFriendRequestCount,
                                                                    AutoDispose);

// Friends removed on this device, each with the guard cursor at that moment;
// empty for every session identity.
using LocallyRemovedFriends = QHash<qint64, qint64>;
LocallyRemovedFriends noLocallyRemovedFriends(Ref &ref);
inline const StateProvider<LocallyRemovedFriends>
    locallyRemovedFriendsProvider(noLocallyRemovedFriends);

} // namespace orvat
