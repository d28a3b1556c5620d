#include "app/core/diagnostics/appearance_diagnostics_source.h"
#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/diagnostics/diagnostics_providers.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

class DiagnosticsProvidersTest : public test::VirtualClockTest
{
protected:
    std::vector<Override> overrides(std::vector<Override> extra = {})
    {
        std::vector<Override> all{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(&clock, [](Clock *) {}))};
        for (auto &o : extra)
            all.push_back(std::move(o));
        return all;
    }

    QString report(ProviderContainer &container, const QString &page = QStringLiteral("login"))
    {
        test::TaskProbe<QString> probe(collectAppDiagnostics(page, container));
        settle();
        return probe.value();
    }

    test::TestEngine engine;
};

TEST_F(DiagnosticsProvidersTest, TheReportReadsThePlugInAndTheAppsRecorders)
{
    engine.packageInfo().setValues(
        {.version = QStringLiteral("2.4.0"), .buildNumber = QStringLiteral("88")});
    ProviderContainer container(overrides());
    const auto alerts = container.read(messageAlertDiagnosticsProvider);
    alerts->record(MessageAlertResult::notificationRequested, alerts->epoch());

    EXPECT_EQ(report(container),
              QStringLiteral("环境：生产\n版本：2.4.0 (88)\n构建模式：Release\n平台：macOS\n"
                             "渠道：prod\n页面：login\n近期接口错误：\n无近期请求错误\n"
                             "消息提醒（UTC）：\n2026-01-01T00:00:00.000Z notificationRequested\n"
                             "装扮读取诊断：\n无近期装扮读取错误"));
}

TEST_F(DiagnosticsProvidersTest, AMissingOrSilentPlugInShowsReadFailed)
{
    ProviderContainer container(overrides());
    engine.packageInfo().makeUnavailable();
    EXPECT_TRUE(report(container).contains(QStringLiteral("\n版本：读取失败\n")));

    engine.packageInfo().makeAvailable();
    engine.packageInfo().holdReplies();
    test::TaskProbe<QString> silent(collectAppDiagnostics(QStringLiteral("x"), container));
    advance(2999ms);
    EXPECT_FALSE(silent.done());
    advance(1ms);
    ASSERT_TRUE(silent.done());
    EXPECT_TRUE(silent.value().contains(QStringLiteral("\n版本：读取失败\n")));
    engine.packageInfo().releaseReplies();
    settle();
}

TEST_F(DiagnosticsProvidersTest, ANewIdentityClearsEveryRecorderBeforeTheEpochRises)
{
    QStringList appearanceReads = {QStringLiteral("avatar_frame 500")};
    std::vector<qint64> epochsAtClear;
    ProviderContainer container(overrides({appearanceDiagnosticsProvider.overrideWith([&](Ref &) {
        return AppearanceDiagnosticsSource{[&] { return appearanceReads.join('\n'); },
                                           [&] { appearanceReads.clear(); }};
    })}));
    const auto errors = container.read(diagnosticErrorStoreProvider);
    const auto alerts = container.read(messageAlertDiagnosticsProvider);
    errors->addClearHook([&] { epochsAtClear.push_back(errors->epoch()); });
    alerts->record(MessageAlertResult::playbackFailed, alerts->epoch());
    errors->record(errors->epoch(), "GET", QUrl(QStringLiteral("https://h/api/v1/me")),
                   {{"code", 50000}});
    EXPECT_TRUE(report(container).endsWith(QStringLiteral("装扮读取诊断：\navatar_frame 500")));

    errors->clear();
    const QString after = report(container);
    EXPECT_TRUE(after.contains(QStringLiteral("近期接口错误：\n无近期请求错误\n")));
    EXPECT_TRUE(after.contains(QStringLiteral("消息提醒（UTC）：\n无近期提醒记录\n")));
    EXPECT_TRUE(appearanceReads.isEmpty());
    EXPECT_EQ(epochsAtClear, std::vector<qint64>{0});
}

TEST_F(DiagnosticsProvidersTest, TheBadgeStartsHiddenInEveryContainer)
{
    {
        ProviderContainer first(overrides());
        EXPECT_FALSE(first.read(environmentBadgeProvider));
        first.read(environmentBadgeProvider.notifier()).enable();
        EXPECT_TRUE(first.read(environmentBadgeProvider));
        first.read(environmentBadgeProvider.notifier()).hide();
        EXPECT_FALSE(first.read(environmentBadgeProvider));
        first.read(environmentBadgeProvider.notifier()).enable();
    }
    ProviderContainer restarted(overrides());
    EXPECT_FALSE(restarted.read(environmentBadgeProvider));
}

} // namespace
} // namespace orvat
