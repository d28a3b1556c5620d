/*
 * Decodes the answer to a follow change, reading each of its four values by its own key through
 * the lenient creator readers.
 */
#include "creator_follow_mutation_result.h"

#include "creator_json_readers.h"

namespace orvat {

using namespace creatorjson;

CreatorFollowMutationResult CreatorFollowMutationResult::fromJson(const Json &data)
{
    CreatorFollowMutationResult result;
    result.isFollowing = flag(data, "is_following");
    result.followerCount = integer(data, "follower_count");
    result.changed = flag(data, "changed");
    result.projectionPending = flag(data, "projection_pending");
    return result;
}

} // namespace orvat
