#pragma once

#include "framework/json/json.h"

namespace orvat {

// The service's answer to following or unfollowing a creator.
struct CreatorFollowMutationResult
{
    bool isFollowing = false;
    qint64 followerCount = 0;
    bool changed = false;
    bool projectionPending = false;

    static CreatorFollowMutationResult fromJson(const Json &data);

    friend bool operator==(const CreatorFollowMutationResult &,
                           const CreatorFollowMutationResult &) = default;
};

} // namespace orvat
