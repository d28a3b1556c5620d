#include "app/core/diagnostics/diagnostic_error_store.h"
#include "app/core/diagnostics/message_alert_diagnostics.h"
#include "app/services/diagnostics/app_diagnostics_report.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {
QCoro::Task<PackageVersion> versionNow(PackageVersion v)
{
    co_return v;
}

QCoro::Task<PackageVersion> versionAfter(std::shared_ptr<VirtualClock> clock,
                                         std::chrono::milliseconds d)
{
    co_await clock->sleep(d);
    co_return PackageVersion{QStringLiteral("1.0.3"), QStringLiteral("9")};
}
} // namespace

TEST(MessageAlertDiagnostics, KeepsTheLastFiveDecisionsOfTheCurrentEpoch)
{
    auto clock = std::make_shared<VirtualClock>();
    MessageAlertDiagnostics alerts(clock);
    EXPECT_EQ(alerts.summary(), QStringLiteral("无近期提醒记录"));
    alerts.record(MessageAlertResult::soundDisabled, alerts.epoch());
    EXPECT_EQ(alerts.summary(), QStringLiteral("2026-01-01T00:00:00.000Z soundDisabled"));

    const qint64 stale = alerts.epoch();
    alerts.clear();
    alerts.record(MessageAlertResult::playbackFailed, stale);
    EXPECT_EQ(alerts.summary(), QStringLiteral("无近期提醒记录"));
    for (int i = 0; i < 6; ++i) {
        clock->advance(1s);
        alerts.record(MessageAlertResult::notificationRequested, alerts.epoch());
    }
    const QStringList lines = alerts.summary().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.first(), QStringLiteral("2026-01-01T00:00:02.000Z notificationRequested"));
}

TEST(AppDiagnosticsReport, ListsBuildPageAndRecorders)
{
    auto clock = std::make_shared<VirtualClock>();
    auto errors = std::make_shared<DiagnosticErrorStore>();
    auto alerts = std::make_shared<MessageAlertDiagnostics>(clock);
    AppDiagnosticsSources sources;
    sources.readPackageInfo = [] {
        return versionNow({QStringLiteral("1.0.3"), QStringLiteral("42")});
    };
    sources.errors = errors;
    sources.alerts = alerts;
    sources.appearanceSummary = [] { return QStringLiteral("无装扮读取记录"); };
    sources.clock = clock;

    EXPECT_EQ(
        runTask(collectAppDiagnostics(QStringLiteral("login"), sources)),
        QStringLiteral("环境：生产\n版本：1.0.3 (42)\n构建模式：Release\n平台：macOS\n渠道：prod\n"
                       "页面：login\n近期接口错误：\n无近期请求错误\n消息提醒（UTC）：\n"
                       "无近期提醒记录\n装扮读取诊断：\n无装扮读取记录"));
}

TEST(AppDiagnosticsReport, AVersionThatCannotBeReadInThreeSecondsShowsReadFailed)
{
    auto clock = std::make_shared<VirtualClock>();
    AppDiagnosticsSources sources;
    sources.clock = clock;

    sources.readPackageInfo = [] { return versionNow({}); };
    EXPECT_TRUE(
        runTask(collectAppDiagnostics({}, sources)).contains(QStringLiteral("版本：读取失败\n")));

    sources.readPackageInfo = [clock] { return versionAfter(clock, 5s); };
    auto slow = collectAppDiagnostics({}, sources);
    clock->advance(3s);
    EXPECT_TRUE(runTask(std::move(slow)).contains(QStringLiteral("版本：读取失败\n")));

    sources.readPackageInfo = [clock] { return versionAfter(clock, 2s); };
    auto quick = collectAppDiagnostics({}, sources);
    clock->advance(2s);
    EXPECT_TRUE(runTask(std::move(quick)).contains(QStringLiteral("版本：1.0.3 (9)\n")));
}
