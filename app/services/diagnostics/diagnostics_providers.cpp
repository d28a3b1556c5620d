#include "diagnostics_providers.h"

#include "app/services/platform/platform_providers.h"
#include "appearance_diagnostics_source.h"
#include "framework/plugins/package_info.h"

namespace orvat {

namespace {
QCoro::Task<PackageVersion> readPackageVersion(PackageInfo info)
{
    const PackageDetails details = co_await info.getAll();
    co_return PackageVersion{details.version, details.buildNumber};
}
} // namespace

std::shared_ptr<MessageAlertDiagnostics> makeMessageAlertDiagnostics(Ref &ref)
{
    return std::make_shared<MessageAlertDiagnostics>(ref.watch(clockProvider));
}

std::shared_ptr<DiagnosticErrorStore> makeDiagnosticErrorStore(Ref &ref)
{
    auto store = std::make_shared<DiagnosticErrorStore>();
    std::weak_ptr<MessageAlertDiagnostics> alerts = ref.watch(messageAlertDiagnosticsProvider);
    store->addClearHook([alerts] {
        if (auto a = alerts.lock())
            a->clear();
    });
    // Read, not watched: the store keeps its entries for the whole process.
    if (auto clearAppearance = ref.read(appearanceDiagnosticsProvider).clear)
        store->addClearHook(std::move(clearAppearance));
    return store;
}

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
    return collectAppDiagnostics(std::move(pageName),
                                 container.read(appDiagnosticsSourcesProvider));
}

} // namespace orvat
