/*
 * Checks that a time limit ends the waiting and leaves the work running. One virtual clock drives
 * both the work's sleep and the limit, so the size of each advance decides which falls due first.
 * The result reaches its owner through a coroutine that may outlive it.
 */
#include "framework/async/virtual_clock.h"
#include "framework/async/with_timeout.h"
#include "tests/support/run_task.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {
QCoro::Task<int> slow(Clock &clock, std::chrono::milliseconds d, int value)
{
    co_await clock.sleep(d);
    co_return value;
}

// An owner that waits for work with a limit and applies the result to itself.
class Owner : public QObject
{
public:
    int applied = -1;
    bool timedOut = false;
};

QCoro::Task<> waitAndApply(QPointer<Owner> owner, Clock &clock, SharedTask<int> work)
{
    try {
        const int v = co_await withTimeout(work, 30s, clock);
        // The owner can be deleted during the wait, and the QPointer is then null.
        if (owner)
            owner->applied = v;
    } catch (const TimeoutException &) {
        if (owner)
            owner->timedOut = true;
    }
}
} // namespace

TEST(WithTimeout, ReturnsTheResultWhenInTime)
{
    VirtualClock clock;
    auto t = withTimeout(slow(clock, 10ms, 5), 30ms, clock);
    clock.advance(10ms);
    EXPECT_EQ(test::runTask(std::move(t)), 5);
    EXPECT_EQ(clock.pendingTimers(), 0) << "the limit's timer is cancelled";
}

TEST(WithTimeout, StopsWaitingButLetsTheWorkFinishAfterItsOwnerIsGone)
{
    VirtualClock clock;
    SharedTask<int> work(slow(clock, 60s, 9));
    auto owner = new Owner;
    auto waiting = waitAndApply(owner, clock, work);
    // The limit fires here, with 30 s of the work's 60 s sleep still to run.
    clock.advance(30s);
    EXPECT_TRUE(owner->timedOut);
    EXPECT_FALSE(work.isDone()) << "the work is not cancelled";
    delete owner;
    clock.advance(30s); // the late result arrives with nobody to take it
    EXPECT_TRUE(work.isDone());
    EXPECT_EQ(work.get(), 9);
    test::runTask(std::move(waiting));
}
