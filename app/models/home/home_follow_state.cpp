/*
 * Decodes the service's answer to a follow switch into a plain value and hashes that value. The
 * hash takes in the same five fields that equality compares, so equal states hash equally; a new
 * field belongs in `qHashMulti` as well.
 */
#include "home_follow_state.h"

#include "app/models/feed/feed_json_readers.h"

#include <QHashFunctions>

namespace orvat {

namespace {

// Stricter than the feed's flags: the texts "1" and "true" are not true.
bool flag(const Json &data, const char *key)
{
    const Json *value = feedjson::member(data, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Integers are compared exactly and only real floats as doubles: 1 and 1.0 are true, 2 is
    // false.
    if (value->is_number_integer())
        return value->get<qint64>() == 1;
    if (value->is_number_float())
        return value->get<double>() == 1.0;
    return false;
}

} // namespace

HomeFollowState HomeFollowState::fromJson(const Json &data, qint64 requestedCreatorId)
{
    HomeFollowState state;
    state.creatorId = feedjson::readInt(feedjson::member(data, "creator_id"));
    // An answer without a usable id is taken to be about the creator whose switch was requested.
    if (state.creatorId == 0)
        state.creatorId = requestedCreatorId;
    state.isFollowing = flag(data, "is_following");
    state.followerCount = feedjson::readInt(feedjson::member(data, "follower_count"));
    state.changed = flag(data, "changed");
    state.projectionPending = flag(data, "projection_pending");
    return state;
}

size_t qHash(const HomeFollowState &state, size_t seed) noexcept
{
    return qHashMulti(seed, state.creatorId, state.isFollowing, state.followerCount, state.changed,
                      state.projectionPending);
}

} // namespace orvat
