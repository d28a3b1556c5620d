/*
 * Checks how the answer to a follow request is decoded: the creator id, the follower count and
 * three flags. The id asked for is passed in beside the JSON and is used when the answer holds no
 * usable one.
 */
#include "app/models/home/home_follow_state.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

TEST(HomeFollowStateTest, DecodesTheAnswerWithTheRequestedCreatorStandingInForZero)
{
    const HomeFollowState state = HomeFollowState::fromJson(
        json{{"creator_id", "9"}, {"is_following", true}, {"follower_count", 1201},
             {"changed", true}, {"projection_pending", true}},
        42);
    // The 9 sent as text wins over the requested 42.
    EXPECT_EQ(state, (HomeFollowState{9, true, 1201, true, true}));

    struct Case
    {
        json creatorId;
        qint64 expected;
    };
    // Zero counts as no id, whether as number or text, and so do null, other text and a fraction.
    const Case ids[] = {{0, 42}, {"0", 42}, {nullptr, 42}, {"x", 42}, {3.5, 42}, {7, 7}};
    for (const Case &c : ids) {
        SCOPED_TRACE(c.creatorId.dump());
        EXPECT_EQ(HomeFollowState::fromJson(json{{"creator_id", c.creatorId}}, 42).creatorId,
                  c.expected);
    }
}

TEST(HomeFollowStateTest, FlagsHoldOnlyForTrueOrTheNumberOne)
{
    struct Case
    {
        json value;
        bool expected;
    };
    const Case cases[] = {{true, true}, {1, true},      {"true", false}, {"1", false},
                          {0, false},   {false, false}, {2, false},      {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.dump());
        // One value feeds all three flags, so none of them can be read more loosely than the
        // others.
        const HomeFollowState state = HomeFollowState::fromJson(
            json{{"is_following", c.value}, {"changed", c.value}, {"projection_pending", c.value}},
            1);
        EXPECT_EQ(state.isFollowing, c.expected);
        EXPECT_EQ(state.changed, c.expected);
        EXPECT_EQ(state.projectionPending, c.expected);
    }
}

} // namespace
