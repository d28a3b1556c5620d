/*
 * Builds the support report by awaiting the version line first and then joining it with the other
 * sources' summaries. A source that is not set gives a fixed text or an empty line, so the order
 * of the lines stays the same.
 */
#include "app_diagnostics_report.h"

#include "app/config/app_config.h"
#include "app/core/diagnostics/diagnostic_error_store.h"
#include "app/core/diagnostics/message_alert_diagnostics.h"
#include "framework/async/with_timeout.h"

namespace orvat {

namespace {
// The sources are taken by value, so the clock and the reader stay alive across the wait.
QCoro::Task<QString> versionLine(AppDiagnosticsSources sources)
{
    const QString failed = QStringLiteral("读取失败");
    if (!sources.readPackageInfo || !sources.clock)
        co_return failed;
    try {
        // Running past three seconds, throwing and returning an empty version all end in the same
        // failure text, so the report still comes out.
        const PackageVersion info = co_await withTimeout(sources.readPackageInfo(),
                                                         std::chrono::seconds(3), *sources.clock);
        if (info.version.isEmpty())
            co_return failed;
        // Version 1.4.0 with build 52 reads "1.4.0 (52)".
        co_return info.version + QStringLiteral(" (") + info.buildNumber + QLatin1Char(')');
    } catch (...) {
        co_return failed;
    }
}
} // namespace

QCoro::Task<QString> collectAppDiagnostics(QString pageName, AppDiagnosticsSources sources)
{
    const QString version = co_await versionLine(sources);
    const QStringList lines = {
        QStringLiteral("环境：生产"),
        QStringLiteral("版本：") + version,
        QStringLiteral("构建模式：Release"),
        QStringLiteral("平台：macOS"),
        QStringLiteral("渠道：") + AppConfig::channel(),
        QStringLiteral("页面：") + pageName,
        QStringLiteral("近期接口错误："),
        sources.errors ? sources.errors->summary() : QStringLiteral("无近期请求错误"),
        QStringLiteral("消息提醒（UTC）："),
        sources.alerts ? sources.alerts->summary() : QStringLiteral("无近期提醒记录"),
        QStringLiteral("装扮读取诊断："),
        sources.appearanceSummary ? sources.appearanceSummary() : QString(),
    };
    co_return lines.join(QLatin1Char('\n'));
}

} // namespace orvat
