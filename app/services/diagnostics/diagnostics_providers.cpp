/*
 * Fills the report's sources from the app's providers and lets a caller collect the report from a
 * container alone. The package information is not fetched here, only when the report calls the
 * stored function.
 */
#include "diagnostics_providers.h"

#include "app/core/diagnostics/appearance_diagnostics_source.h"
#include "app/core/platform/platform_providers.h"
#include "framework/plugins/package_info.h"

namespace orvat {

namespace {
QCoro::Task<PackageVersion> readPackageVersion(PackageInfo info)
{
    const PackageDetails details = co_await info.getAll();
    co_return PackageVersion{details.version, details.buildNumber};
}
} // namespace

AppDiagnosticsSources makeAppDiagnosticsSources(Ref &ref)
{
    AppDiagnosticsSources sources;
    const PackageInfo packageInfo(ref.watch(engineMessengerProvider));
    sources.readPackageInfo = [packageInfo] { return readPackageVersion(packageInfo); };
    sources.errors = ref.watch(diagnosticErrorStoreProvider);
    sources.alerts = ref.watch(messageAlertDiagnosticsProvider);
    sources.appearanceSummary = ref.watch(appearanceDiagnosticsProvider).summary;
    sources.clock = ref.watch(clockProvider);
    return sources;
}

QCoro::Task<QString> collectAppDiagnostics(QString pageName, ProviderContainer &container)
{
    // The container is read before the report's coroutine starts, so the reference need not
    // outlive this call.
    return collectAppDiagnostics(std::move(pageName),
                                 container.read(appDiagnosticsSourcesProvider));
}

} // namespace orvat
