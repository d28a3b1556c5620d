#pragma once

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app_diagnostics_report.h"
#include "framework/state/provider.h"

namespace orvat {

// The report's real sources: the package-information plug-in, the two
// recorders, the appearance read diagnostics and the app clock.
AppDiagnosticsSources makeAppDiagnosticsSources(Ref &ref);
inline const Provider<AppDiagnosticsSources>
    appDiagnosticsSourcesProvider(makeAppDiagnosticsSources);

// The support report for `pageName`, from the container's sources.
QCoro::Task<QString> collectAppDiagnostics(QString pageName, ProviderContainer &container);

} // namespace orvat
