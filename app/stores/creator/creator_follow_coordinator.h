#pragma once

#include "creator_follow_event.h"
#include "framework/state/provider.h"

namespace orvat {

// The app-wide broadcast of confirmed follow changes. Starts over (sequence 0,
// no event) for each session identity; listeners run synchronously.
class CreatorFollowCoordinator : public Notifier<CreatorFollowCoordinatorState>
{
public:
    // Publishes a change made under `identity`; false, and nothing changes,
    // when the creator id is not positive or `identity` is not the current
    // session's. Each publication raises the sequence, so the same change
    // twice is two notifications.
    bool publish(qint64 creatorId, const SessionIdentity &identity, bool isFollowing,
                 std::optional<qint64> followerCount = std::nullopt);

protected:
    CreatorFollowCoordinatorState build() override;
};

inline const NotifierProvider<CreatorFollowCoordinator> creatorFollowCoordinatorProvider;

} // namespace orvat
