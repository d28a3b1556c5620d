/*
 * Checks that copies of a token share one cancellation, whose first reason is final, and that
 * cancelling ends a sleep at once. The virtual clock moves only when advanced, so no real time
 * passes.
 */
#include "framework/async/cancellation_token.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(CancellationToken, FirstReasonWinsAndIsSharedByCopies)
{
    CancellationToken token;
    CancellationToken copy = token;
    std::vector<CancellationReason> seen;
    // Registered on the copy but triggered through the original.
    copy.onCancel([&](CancellationReason r) { seen.push_back(r); });
    token.timeOut();
    // Comes too late: the reason stays TimedOut and the callback is not called again.
    token.cancel();
    EXPECT_EQ(copy.reason(), CancellationReason::TimedOut);
    EXPECT_EQ(seen, std::vector{CancellationReason::TimedOut});
    try {
        copy.throwIfCancelled();
        FAIL();
    } catch (const CancelledException &e) {
        EXPECT_EQ(e.reason(), CancellationReason::TimedOut);
    }
}

namespace {
QCoro::Task<CancellationReason> sleepThenReport(Clock &clock, CancellationToken token)
{
    try {
        co_await clock.sleep(std::chrono::seconds(60), token);
    } catch (const CancelledException &e) {
        co_return e.reason();
    }
    // None means the sleep ran its full 60 seconds, which keeps that apart from a cancelled one.
    co_return CancellationReason::None;
}
} // namespace

TEST(CancellationToken, CancelsASleepWithItsReason)
{
    VirtualClock clock;
    CancellationToken token;
    auto task = sleepThenReport(clock, token);
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(task.isReady());
    token.cancel();
    EXPECT_EQ(test::runTask(std::move(task)), CancellationReason::Cancelled);
    EXPECT_EQ(clock.pendingTimers(), 0) << "the sleep's timer is gone";
}
