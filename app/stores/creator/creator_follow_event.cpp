/*
 * Merges a broadcast follow event into a creator summary and returns the result as a copy.
 */
#include "creator_follow_event.h"

#include <algorithm>

namespace orvat {

CreatorSummary applyCreatorFollowEvent(const CreatorSummary &summary,
                                       const CreatorFollowEvent &event,
                                       const SessionIdentity &listener)
{
    if (event.identity != listener || event.creatorId != summary.id)
        return summary;
    qint64 count = summary.followerCount;
    if (event.followerCount) {
        count = *event.followerCount;
    } else if (summary.isFollowing != event.isFollowing) {
        // Following a creator shown with 10 followers gives 11, unfollowing at 0 stays 0, and an
        // event repeating the shown flag never gets here.
        count =
            std::clamp<qint64>(count + (event.isFollowing ? 1 : -1), 0, kMaxDerivedFollowerCount);
    }
    return summary.copyWith({.followerCount = count, .isFollowing = event.isFollowing});
}

} // namespace orvat
