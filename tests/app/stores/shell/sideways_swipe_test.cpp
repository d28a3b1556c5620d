/*
 * Feeds wheel pulls into a swipe and moves a virtual clock to see when the gesture ends and
 * whether it is handed to the shell's tabs.
 */
#include "app/stores/shell/sideways_swipe.h"
#include "framework/async/virtual_clock.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

using Dir = PrimaryTabSwipeDirection;

// Three inner tabs, the last one showing; the shell's switches are noted.
class SidewaysSwipeTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QList<Dir> handedOver;
    // Declared after clock, because its initialiser reads that member.
    SidewaysSwipe swipe{clock, [] { return false; },
                        [this](Dir direction) { handedOver.append(direction); }};

    void pull(qreal delta, bool ended = false) { swipe.move(delta, ended, 2, 0, 2); }
};

TEST_F(SidewaysSwipeTest, AWheelThatStopsTurningEndsTheGestureAfterItsIdleTime)
{
    pull(-40);
    pull(-40);
    EXPECT_TRUE(swipe.active());
    EXPECT_EQ(swipe.dragged(), -80);
    // One millisecond short of the idle time the gesture is still open, and the next one closes
    // it.
    clock->advance(SidewaysSwipe::idle - 1ms);
    EXPECT_TRUE(handedOver.isEmpty()) << "still turning";
    clock->advance(1ms);
    EXPECT_FALSE(swipe.active());
    EXPECT_EQ(handedOver, QList<Dir>{Dir::left}) << "pulled past the last tab";
}

TEST_F(SidewaysSwipeTest, AShortPullOrACancelledOneHandsNothingOver)
{
    pull(-30, true);
    EXPECT_FALSE(swipe.active());
    // This pull is longer than the 80 handed over above, so it is the cancel that stops it, not
    // the distance.
    pull(-100);
    swipe.cancel();
    EXPECT_EQ(swipe.dragged(), 0);
    clock->advance(1s);
    EXPECT_TRUE(handedOver.isEmpty());
}

} // namespace
