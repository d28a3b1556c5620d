/*
 * Checks that several awaiters can share the outcome of one piece of work, be it a value or an
 * exception. SingleFlight joins callers to the run in progress, while SharedTaskSource lets
 * outside code finish a task. A virtual clock keeps the work pending until the test advances it.
 */
#include "framework/async/shared_task.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {
// Counts the run before the first suspension, so `runs` is right as soon as the work starts.
QCoro::Task<int> countedWork(Clock &clock, int &runs, bool fail)
{
    ++runs;
    co_await clock.sleep(100ms);
    if (fail)
        throw std::runtime_error("boom");
    co_return 42;
}

// Turns either outcome into text, so values and failures compare alike. The task is taken by
// value, which keeps it alive in the coroutine while it waits.
QCoro::Task<QString> awaitAndDescribe(SharedTask<int> task)
{
    try {
        co_return QString::number(co_await task);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}
} // namespace

TEST(SharedTask, ThreeAwaitersShareOneRunAndItsFailure)
{
    VirtualClock clock;
    int runs = 0;
    SingleFlight<int> flight;
    auto a = awaitAndDescribe(flight.start([&] { return countedWork(clock, runs, true); }));
    auto b = awaitAndDescribe(flight.start([&] { return countedWork(clock, runs, true); }));
    auto c = awaitAndDescribe(flight.start([&] { return countedWork(clock, runs, true); }));
    // The second and third start() joined the pending run, and their own functions were never
    // called.
    EXPECT_EQ(runs, 1);
    clock.advance(100ms);
    EXPECT_EQ(test::runTask(std::move(a)), QStringLiteral("boom"));
    EXPECT_EQ(test::runTask(std::move(b)), QStringLiteral("boom"));
    EXPECT_EQ(test::runTask(std::move(c)), QStringLiteral("boom"));

    // Once it ended, the next start runs the work again.
    auto d = awaitAndDescribe(flight.start([&] { return countedWork(clock, runs, false); }));
    clock.advance(100ms);
    EXPECT_EQ(test::runTask(std::move(d)), QStringLiteral("42"));
    EXPECT_EQ(runs, 2);
}

TEST(SharedTask, AwaitingAFinishedTaskIsImmediate)
{
    auto ready = SharedTask<int>::ready(7);
    EXPECT_TRUE(ready.isDone());
    EXPECT_EQ(test::runTask(ready.result()), 7);
}

TEST(SharedTaskSource, FinishesOnceFromOutsideAndWakesItsAwaiters)
{
    SharedTaskSource<int> source;
    const SharedTask<int> task = source.task();
    QList<int> seen;
    task.whenDone([&] { seen << task.get(); });
    auto described = awaitAndDescribe(task);
    EXPECT_FALSE(task.isDone());

    source.setValue(7);
    source.setError(std::make_exception_ptr(std::runtime_error("late")));
    // The callback ran inside setValue(), as nothing was drained. The later setError() changed
    // nothing: one entry, still 7.
    EXPECT_EQ(seen, QList<int>{7});
    EXPECT_EQ(test::runTask(std::move(described)), QStringLiteral("7"));

    SharedTaskSource<int> failing;
    auto failed = awaitAndDescribe(failing.task());
    failing.setError(std::make_exception_ptr(std::runtime_error("down")));
    EXPECT_EQ(test::runTask(std::move(failed)), QStringLiteral("down"));
}

TEST(SharedTaskSource, OneDroppedUnfinishedEndsItsAwaitersOnceItsLastCopyGoes)
{
    std::optional<SharedTaskSource<int>> source(std::in_place);
    // Both optionals now hold copies of one source, which counts as dropped only when both are
    // gone.
    std::optional<SharedTaskSource<int>> copy = source;
    auto described = awaitAndDescribe(source->task());

    source.reset();
    EXPECT_FALSE(described.isReady());
    copy.reset();
    // With no source left nobody could finish the task, so its awaiter gets SharedTaskAbandoned
    // instead of waiting forever.
    EXPECT_EQ(test::runTask(std::move(described)), QString::fromUtf8(SharedTaskAbandoned().what()));

    // A finished one keeps its result when dropped.
    SharedTask<int> kept;
    {
        SharedTaskSource<int> finished;
        finished.setValue(3);
        kept = finished.task();
    }
    // The source is already destroyed here, so the task itself must hold the 3.
    EXPECT_EQ(test::runTask(kept.result()), 3);
}
