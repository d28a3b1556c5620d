/*
 * Checks the order in which queued work is delivered on later turns of the event loop, and how a
 * pending value resumes the coroutine that waits for it. Posted jobs and coroutines waiting for
 * the next turn share one order.
 */
#include "imsdk/sdk/delivery_queue.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

QCoro::Task<int> awaitPending(Pending<int> pending)
{
    co_return co_await pending;
}

QCoro::Task<> resumeAfterTurn(DeliveryQueue *queue, QStringList *log)
{
    co_await queue->nextTurn();
    log->append(QStringLiteral("resumed"));
}

TEST(DeliveryQueueTest, JobsRunOnALaterTurnInOrderAndLatePostsWaitForTheNextTurn)
{
    DeliveryQueue queue;
    QStringList log;
    queue.post([&] {
        log << QStringLiteral("a");
        queue.post([&] { log << QStringLiteral("c"); });
    });
    // A QCoro task starts running at once, so its wait enters the queue between the jobs "a" and
    // "b".
    resumeAfterTurn(&queue, &log);
    queue.post([&] { log << QStringLiteral("b"); });
    EXPECT_TRUE(log.isEmpty());
    // A single pass: "c" was posted while the jobs were running and must not join the same run.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList({"a", "resumed", "b"}));
    drainUntilIdle();
    EXPECT_EQ(log, QStringList({"a", "resumed", "b", "c"}));
}

TEST(DeliveryQueueTest, AJobThatDestroysTheQueueEndsTheRun)
{
    // On the heap because a job deletes it. The run has to stop there without touching the queue
    // again, and the second job is dropped.
    auto *queue = new DeliveryQueue;
    int ran = 0;
    queue->post([&] {
        ++ran;
        delete queue;
    });
    queue->post([&] { ++ran; });
    drainUntilIdle();
    EXPECT_EQ(ran, 1);
}

TEST(DeliveryQueueTest, APendingValueResumesItsAwaiterWhenFulfilled)
{
    Pending<int> pending;
    // The coroutine holds its own copy of the pending value, so copies must share their state for
    // fulfil() to reach it.
    auto task = awaitPending(pending);
    pending.fulfil(7);
    pending.fulfil(8); // only the first counts
    EXPECT_EQ(runTask(std::move(task)), 7);
}

} // namespace
