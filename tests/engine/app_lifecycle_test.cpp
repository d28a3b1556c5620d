/*
 * Checks which states a listener hears when the lifecycle moves to a target state. A move walks
 * through the neighbours in between and emits a signal for each, while leaving or entering
 * Detached follows its own shorter path.
 */
#include "engine/app_lifecycle.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

namespace {
// The connection lasts for this one move, so each result holds only the states that move emitted.
// A move to the current state gives an empty list.
std::vector<AppLifecycleState> moves(AppLifecycle &lifecycle, AppLifecycleState target)
{
    std::vector<AppLifecycleState> seen;
    auto c = QObject::connect(&lifecycle, &AppLifecycle::stateChanged,
                              [&](AppLifecycleState s) { seen.push_back(s); });
    lifecycle.moveTo(target);
    QObject::disconnect(c);
    return seen;
}
} // namespace

TEST(AppLifecycle, MovesPassThroughEveryStateInBetween)
{
    using S = AppLifecycleState;
    AppLifecycle lifecycle;
    EXPECT_EQ(lifecycle.state(), S::Detached);

    EXPECT_EQ(moves(lifecycle, S::Resumed), (std::vector{S::Inactive, S::Resumed}));
    EXPECT_EQ(moves(lifecycle, S::Paused), (std::vector{S::Inactive, S::Hidden, S::Paused}));
    // Going back up from Paused also stops at Hidden: Paused, Hidden, Inactive.
    EXPECT_EQ(moves(lifecycle, S::Inactive), (std::vector{S::Hidden, S::Inactive}));
    EXPECT_TRUE(moves(lifecycle, S::Inactive).empty());
    // Detached is reached from Inactive in one step, without Hidden or Paused.
    EXPECT_EQ(moves(lifecycle, S::Detached), (std::vector{S::Detached}));
}

TEST(AppLifecycle, AWindowShownAtLastIsNeitherPausedNorHiddenOnTheWay)
{
    // Leaving detached is the window appearing: whatever it appears as, no
    // listener hears a pause or a hide first.
    using S = AppLifecycleState;
    const struct
    {
        S shownAs;
        std::vector<S> heard;
    } cases[] = {
        {S::Inactive, {S::Inactive}},
        {S::Resumed, {S::Inactive, S::Resumed}},
        {S::Hidden, {S::Inactive, S::Hidden}},
        {S::Paused, {S::Inactive, S::Hidden, S::Paused}},
    };
    for (const auto &c : cases) {
        AppLifecycle lifecycle;
        EXPECT_EQ(moves(lifecycle, c.shownAs), c.heard) << lifecycleStateName(c.shownAs);
        EXPECT_EQ(lifecycle.state(), c.shownAs);
    }
}
