/*
 * Checks that queued steps run one at a time and that a failing one does not block those behind
 * it. Each step logs its start and end around a 10 ms sleep on a virtual clock, so any overlap
 * would show in the log.
 */
#include "framework/async/serial_queue.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {
QCoro::Task<int> step(Clock &clock, std::vector<QString> &log, QString name, bool fail, int value)
{
    log.push_back(name + QStringLiteral(":start"));
    co_await clock.sleep(10ms);
    log.push_back(name + QStringLiteral(":end"));
    if (fail)
        throw std::runtime_error(name.toStdString());
    co_return value;
}
} // namespace

TEST(SerialQueue, RunsInOrderAndSurvivesAFailingStep)
{
    VirtualClock clock;
    SerialQueue queue;
    std::vector<QString> log;
    // The queue takes a function, not a task, because a QCoro task starts running as soon as it is
    // created.
    auto a = queue.enqueue([&] { return step(clock, log, QStringLiteral("a"), false, 1); });
    auto b = queue.enqueue([&] { return step(clock, log, QStringLiteral("b"), true, 2); });
    auto c = queue.enqueue([&] { return step(clock, log, QStringLiteral("c"), false, 3); });
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("a:start")}));
    // Each advance ends one step and lets the next start: a ends at 10 ms, b at 20 and c at 30.
    clock.advance(10ms);
    clock.advance(10ms);
    clock.advance(10ms);

    EXPECT_EQ(test::runTask(std::move(a)), 1);
    // The failure reaches only b's own caller.
    EXPECT_THROW(test::runTask(std::move(b)), std::runtime_error);
    EXPECT_EQ(test::runTask(std::move(c)), 3);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("a:start"), QStringLiteral("a:end"),
                                         QStringLiteral("b:start"), QStringLiteral("b:end"),
                                         QStringLiteral("c:start"), QStringLiteral("c:end")}));
    EXPECT_TRUE(queue.isIdle());
}
