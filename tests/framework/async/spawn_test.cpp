/*
 * Checks that a detached task's failure is logged with its label and exception type only, since
 * the message may carry user data.
 */
#include "engine/platform_log.h"
#include "framework/async/spawn.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {
// The co_return, though never reached, makes this a coroutine, so the exception is stored in the
// task instead of leaving the call.
QCoro::Task<> failing()
{
    throw std::runtime_error("GET /api/v1/shares/Tk9xYz failed: 用户不存在");
    co_return;
}
} // namespace

TEST(Spawn, CatchesAndLogsEveryFailureWithoutItsText)
{
    PlatformLog log;
    QStringList lines;
    log.setSink([&](const QString &tag, const QString &message) { lines << tag + QLatin1Char(' ') + message; });
    spawn(failing(), QStringLiteral("test.work"), Logger(&log));
    test::drainEvents();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(
        lines.first(),
        QStringLiteral("orvat.async detached_failed label=test.work error=std::runtime_error"));
}
