#include "engine/platform_log.h"
#include "framework/async/spawn.h"
#include "framework/logging/loggable_error.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {
QCoro::Task<> failing(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return;
}

class ShareFailure : public std::runtime_error, public LoggableError
{
public:
    ShareFailure()
        : std::runtime_error("GET /api/public/v1/shares/SECRET-TOKEN")
    {}
    QString logText() const override { return QStringLiteral("ShareFailure(GET [hidden])"); }
};
} // namespace

TEST(Spawn, CatchesAndLogsEveryFailureWithoutItsText)
{
    PlatformLog log;
    QStringList lines;
    log.setSink([&](const QString &tag, const QString &message) {
        lines << tag + QLatin1Char(' ') + message;
    });
    const std::exception_ptr failures[] = {
        std::make_exception_ptr(std::runtime_error("server said: call 13812345678")),
        std::make_exception_ptr(ShareFailure()),
        std::make_exception_ptr(42),
    };
    for (const auto &failure : failures)
        spawn(failing(failure), QStringLiteral("test.work"), Logger(&log));
    test::drainEvents();
    EXPECT_EQ(lines,
              (QStringList{
                  "orvat.async detached_failed label=test.work error=std::runtime_error",
                  "orvat.async detached_failed label=test.work error=ShareFailure(GET [hidden])",
                  "orvat.async detached_failed label=test.work error=unknown",
              }));
}

TEST(ErrorLogText, IsTheErrorsOwnLogTextOrItsTypeOnly)
{
    EXPECT_EQ(errorLogText(std::invalid_argument("token=abc")),
              QStringLiteral("std::invalid_argument"));
    EXPECT_EQ(errorLogText(ShareFailure()), QStringLiteral("ShareFailure(GET [hidden])"));
    EXPECT_EQ(errorLogText(std::make_exception_ptr(ShareFailure())),
              QStringLiteral("ShareFailure(GET [hidden])"));
    EXPECT_EQ(errorLogText(std::make_exception_ptr(1)), QStringLiteral("unknown"));
    EXPECT_EQ(errorLogText(std::exception_ptr()), QStringLiteral("none"));
}
