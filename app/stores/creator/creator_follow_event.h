#pragma once

#include "app/models/creator/creator_summary.h"
#include "app/session/session_state.h"

#include <optional>

namespace orvat {

// A follow change the service confirmed, as it is broadcast to every creator
// list of the session.
struct CreatorFollowEvent
{
    qint64 creatorId = 0;
    bool isFollowing = false;
    // Nothing: each listener derives the count from what it shows.
    std::optional<qint64> followerCount;
    SessionIdentity identity;
    qint64 sequence = 0;

    friend bool operator==(const CreatorFollowEvent &, const CreatorFollowEvent &) = default;
};

struct CreatorFollowCoordinatorState
{
    SessionIdentity identity;
    qint64 sequence = 0;
    std::optional<CreatorFollowEvent> event;

    friend bool operator==(const CreatorFollowCoordinatorState &,
                           const CreatorFollowCoordinatorState &) = default;
};

// The upper bound of a follower count derived on the client.
inline constexpr qint64 kMaxDerivedFollowerCount = 2147483648LL;

// `summary` as a listener of `listener`'s session shows it after `event`:
// unchanged unless the event is of that session and about that creator.
// Without a count in the event, the count moves by one only when the flag
// changes, and stays within 0..kMaxDerivedFollowerCount.
CreatorSummary applyCreatorFollowEvent(const CreatorSummary &summary,
                                       const CreatorFollowEvent &event,
                                       const SessionIdentity &listener);

} // namespace orvat
