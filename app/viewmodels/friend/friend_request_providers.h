#pragma once

#include "app/api/friend/friend_repository.h"

#include <QHash>

namespace orvat {

// Every provider here loads for the session identity it was built under,
// loads again when this device ends a friendship (a block or a removal), and
// cancels its request when it is disposed (the page that listened closed).

// The first page of received requests; a load also refreshes the message
// centre's counters, without failing on them.
QCoro::Task<CursorPage<FriendRequestSummary>> loadIncomingFriendRequests(Ref ref);
inline const FutureProvider<CursorPage<FriendRequestSummary>>
    incomingFriendRequestsProvider(loadIncomingFriendRequests, AutoDispose);

// The first page of sent requests.
QCoro::Task<CursorPage<FriendRequestSummary>> loadOutgoingFriendRequests(Ref ref);
inline const FutureProvider<CursorPage<FriendRequestSummary>>
    outgoingFriendRequestsProvider(loadOutgoingFriendRequests, AutoDispose);

// A page of one direction after `cursor`. The page without a cursor is the
// first page of that direction, so reloading the first-page provider reloads
// the list's first page too.
struct FriendRequestPageKey
{
    FriendRequestDirection direction = FriendRequestDirection::incoming;
    QString cursor;

    friend bool operator==(const FriendRequestPageKey &, const FriendRequestPageKey &) = default;
};
inline size_t qHash(const FriendRequestPageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(key.direction), key.cursor);
}

QCoro::Task<CursorPage<FriendRequestSummary>> loadFriendRequestPage(Ref ref,
                                                                    FriendRequestPageKey key);
inline const FutureProviderFamily<CursorPage<FriendRequestSummary>, FriendRequestPageKey>
    friendRequestPageProvider(loadFriendRequestPage, AutoDispose);

QCoro::Task<CursorPage<FriendCandidate>> loadFriendRecommendations(Ref ref);
inline const FutureProvider<CursorPage<FriendCandidate>>
    friendRecommendationsProvider(loadFriendRecommendations, AutoDispose);

// The candidates for a submitted keyword.
QCoro::Task<CursorPage<FriendCandidate>> searchFriendCandidates(Ref ref, QString keyword);
inline const FutureProviderFamily<CursorPage<FriendCandidate>, QString>
    friendCandidateSearchProvider(searchFriendCandidates, AutoDispose);

} // namespace orvat
