/*
 * Moves a clock by hand to check timers, wall time and repeating callbacks without real waiting;
 * the last test alone sleeps for a real millisecond, on the system clock. Each advance runs the
 * timers that fall due within it before it returns, so the expectations can follow at once.
 */
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

TEST(VirtualClock, FiresDueTimersInOrderIncludingOnesTheyAdd)
{
    VirtualClock clock;
    std::vector<int> fired;
    clock.singleShot(30ms, [&] { fired.push_back(30); });
    clock.singleShot(10ms, [&] {
        fired.push_back(10);
        // Added at 10 ms, this timer falls due at 15 ms, still inside the 29 ms advance.
        clock.singleShot(5ms, [&] { fired.push_back(15); });
    });
    auto cancelled = clock.singleShot(20ms, [&] { fired.push_back(20); });
    cancelled.cancel();

    clock.advance(29ms);
    EXPECT_EQ(fired, (std::vector{10, 15}));
    clock.advance(1ms);
    EXPECT_EQ(fired, (std::vector{10, 15, 30}));
    EXPECT_EQ(clock.monotonic(), std::chrono::nanoseconds(30ms));
}

TEST(VirtualClock, WallTimeCanJumpWhileMonotonicTimeDoesNot)
{
    VirtualClock clock;
    const auto start = clock.epochMicros();
    clock.advance(2s);
    EXPECT_EQ(clock.epochMicros() - start, 2'000'000);
    clock.setWallMicros(start - 3'600'000'000LL);
    EXPECT_EQ(clock.monotonic(), std::chrono::nanoseconds(2s));
}

TEST(Clock, RepeatingTimerRunsUntilCancelled)
{
    VirtualClock clock;
    int ticks = 0;
    auto handle = clock.repeating(15s, [&] { ++ticks; });
    // Ticks fall at 15, 30 and 45 s.
    clock.advance(46s);
    EXPECT_EQ(ticks, 3);
    handle.cancel();
    clock.advance(60s);
    EXPECT_EQ(ticks, 3);
}

TEST(Clock, SystemClockSleepResumesThroughTheEventLoop)
{
    SystemClock clock;
    test::runTask(clock.sleep(1ms));
    SUCCEED();
}
