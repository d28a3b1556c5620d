/*
 * Turns a follow change into a new coordinator state that carries the event and the next sequence
 * number. The state is rebuilt when the session identity changes, which discards the last event.
 */
#include "creator_follow_coordinator.h"

#include "app/session/session_store.h"

namespace orvat {

CreatorFollowCoordinatorState CreatorFollowCoordinator::build()
{
    return CreatorFollowCoordinatorState{ref().watch(sessionIdentityProvider), 0, std::nullopt};
}

bool CreatorFollowCoordinator::publish(qint64 creatorId, const SessionIdentity &identity,
                                       bool isFollowing, std::optional<qint64> followerCount)
{
    if (creatorId <= 0 || isDisposed())
        return false;
    const CreatorFollowCoordinatorState &current = state();
    // The identity must match both the live session and the one this state was built with.
    if (identity != ref().read(sessionIdentityProvider) || identity != current.identity)
        return false;
    const qint64 sequence = current.sequence + 1;
    setState(CreatorFollowCoordinatorState{
        identity, sequence,
        CreatorFollowEvent{creatorId, isFollowing, followerCount, identity, sequence}});
    return true;
}

} // namespace orvat
