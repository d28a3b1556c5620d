#pragma once

namespace orvat {

// What the signed-in user may do in community moderation at all: `enabled`
// opens the report tasks, `canHide` allows new holds (existing cases stay
// workable without it).
struct CommunityModerationCapabilities
{
    bool enabled = false;
    bool canHide = false;

    friend bool operator==(const CommunityModerationCapabilities &,
                           const CommunityModerationCapabilities &) = default;
};

} // namespace orvat
