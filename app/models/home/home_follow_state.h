#pragma once

#include "framework/json/json.h"

#include <QtGlobal>

namespace orvat {

// The answer of a creator follow switch: the state after the switch as the
// service reports it.
struct HomeFollowState
{
    qint64 creatorId = 0;
    bool isFollowing = false;
    qint64 followerCount = 0;
    bool changed = false;
    // The follower count is not final yet; lists must not take it over.
    bool projectionPending = false;

    // Never fails: each field falls back (0, false). A `creator_id` reading 0
    // gives `requestedCreatorId`. Flags are true only for the JSON value true
    // or the number 1 (the texts "1" and "true" are false).
    static HomeFollowState fromJson(const Json &data, qint64 requestedCreatorId);

    friend bool operator==(const HomeFollowState &, const HomeFollowState &) = default;
};

size_t qHash(const HomeFollowState &state, size_t seed = 0) noexcept;

} // namespace orvat
