/*
 * Tests a guard that drops a call while an action runs or while its interval since the last
 * accepted start is not over. Time comes from a virtual clock, so a sleeping action moves on only
 * when a test advances it. The actions count their starts through a pointer, which is how a test
 * tells an accepted call from a dropped one.
 */
#include "app/utils/action_guard.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Counts before it waits, so the count means started, not finished. With a zero duration it never
// suspends.
QCoro::Task<> countAndWait(int *calls, Clock *clock, std::chrono::milliseconds duration)
{
    ++*calls;
    if (duration > 0ms)
        co_await clock->sleep(duration);
}

QCoro::Task<> countAndFail(int *calls)
{
    ++*calls;
    throw std::runtime_error("action failed");
    // Makes the function a coroutine, so the exception is kept in the task and thrown to whoever
    // awaits it.
    co_return;
}

class ActionGuardTest : public ::testing::Test
{
protected:
    ActionGuard::Action timed(std::chrono::milliseconds duration)
    {
        // The lambda is not a coroutine itself. It passes pointers by value, so the running task
        // does not read the lambda's captures.
        return [this, duration] { return countAndWait(&calls, &clock, duration); };
    }

    VirtualClock clock;
    // Built from clock, so it must be declared after it.
    ActionGuard guard{clock};
    int calls = 0;
};

TEST_F(ActionGuardTest, IgnoresACallWhileTheFirstIsRunning)
{
    auto first = guard.run(timed(2s));
    EXPECT_TRUE(guard.isRunning());

    clock.advance(1s);
    auto second = guard.run(timed(0ms));
    EXPECT_TRUE(second.isReady()) << "an ignored call completes at once";
    EXPECT_EQ(calls, 1);

    clock.advance(1s);
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(guard.isRunning());
}

TEST_F(ActionGuardTest, IntervalCountsFromTheStartOfTheLastAcceptedRun)
{
    struct Case
    {
        std::chrono::milliseconds actionTime;
        std::chrono::milliseconds secondCallAt;
        int expectedCalls;
    };
    const Case cases[] = {
        {0ms, 0ms, 1},     // same frame
        {0ms, 499ms, 1},   // finished, but too soon after its start
        {0ms, 500ms, 2},   // exactly the interval
        {100ms, 300ms, 1}, // finished at 100 ms, still inside the interval
        {800ms, 800ms, 2}, // a long run: accepted as soon as it has finished
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "action " << c.actionTime.count() << " ms, second call at "
                     << c.secondCallAt.count() << " ms");
        VirtualClock localClock;
        ActionGuard local(localClock);
        int localCalls = 0;
        auto action = [&] { return countAndWait(&localCalls, &localClock, c.actionTime); };
        auto first = local.run(action);
        localClock.advance(c.secondCallAt);
        auto second = local.run(action);
        // An accepted second run takes up to 800 ms, so this lets it finish before the locals it
        // points to are destroyed.
        localClock.advance(1s);
        EXPECT_EQ(localCalls, c.expectedCalls);
    }
}

TEST_F(ActionGuardTest, AFailingActionReachesTheCallerAndClearsTheRunningFlag)
{
    EXPECT_THROW(test::runTask(guard.run([this] { return countAndFail(&calls); })),
                 std::runtime_error);
    EXPECT_FALSE(guard.isRunning());

    // A failed run still opens the interval: the call at 499 ms is dropped and the one at 500 ms
    // runs.
    clock.advance(499ms);
    test::runTask(guard.run(timed(0ms)));
    EXPECT_EQ(calls, 1);

    clock.advance(1ms);
    test::runTask(guard.run(timed(0ms)));
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionGuardTest, ASynchronouslyThrowingActionAlsoClearsTheRunningFlag)
{
    // With no co_ keyword this is a plain function, so it throws before any task exists, unlike
    // countAndFail.
    ActionGuard::Action throwsBeforeReturningATask = []() -> QCoro::Task<> {
        throw std::logic_error("no task");
    };
    EXPECT_THROW(test::runTask(guard.run(throwsBeforeReturningATask)), std::logic_error);
    EXPECT_FALSE(guard.isRunning());
}

TEST_F(ActionGuardTest, WallClockSetBackDoesNotBlockTheGuard)
{
    test::runTask(guard.run(timed(0ms)));
    // The user sets the system time back by a day.
    clock.setWallMicros(clock.epochMicros() - 24LL * 3600 * 1'000'000);
    // The wall clock now reads almost a day before the first run, yet 500 ms of elapsed time are
    // enough.
    clock.advance(500ms);
    test::runTask(guard.run(timed(0ms)));
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionGuardTest, WallClockSetForwardDoesNotShortenTheInterval)
{
    test::runTask(guard.run(timed(0ms)));
    clock.setWallMicros(clock.epochMicros() + 3600LL * 1'000'000);
    clock.advance(100ms);
    test::runTask(guard.run(timed(0ms)));
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionGuardTest, ACustomIntervalIsHonoured)
{
    ActionGuard slow(clock, 2s);
    test::runTask(slow.run(timed(0ms)));
    clock.advance(1999ms);
    test::runTask(slow.run(timed(0ms)));
    EXPECT_EQ(calls, 1);
    clock.advance(1ms);
    test::runTask(slow.run(timed(0ms)));
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionGuardTest, AGuardDestroyedWhileItsActionRunsLeavesTheRunIntact)
{
    auto local = std::make_unique<ActionGuard>(clock);
    auto running = local->run(timed(1s));
    // The action is suspended in its sleep here and has to finish without the guard object.
    local.reset();
    clock.advance(1s);
    EXPECT_TRUE(running.isReady());
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace orvat
