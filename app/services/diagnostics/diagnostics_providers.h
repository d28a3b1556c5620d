#pragma once

#include "app_diagnostics_report.h"
#include "diagnostic_error_store.h"
#include "framework/state/provider.h"
#include "message_alert_diagnostics.h"

#include <memory>

namespace orvat {

// The process's recorders. Clearing the error store (a new signed-in identity)
// also clears the alert recorder and the appearance read diagnostics.
std::shared_ptr<MessageAlertDiagnostics> makeMessageAlertDiagnostics(Ref &ref);
inline const Provider<std::shared_ptr<MessageAlertDiagnostics>>
    messageAlertDiagnosticsProvider(makeMessageAlertDiagnostics);
std::shared_ptr<DiagnosticErrorStore> makeDiagnosticErrorStore(Ref &ref);
inline const Provider<std::shared_ptr<DiagnosticErrorStore>>
    diagnosticErrorStoreProvider(makeDiagnosticErrorStore);

// The report's real sources: the package-information plug-in, the two
// recorders, the appearance read diagnostics and the app clock.
AppDiagnosticsSources makeAppDiagnosticsSources(Ref &ref);
inline const Provider<AppDiagnosticsSources>
    appDiagnosticsSourcesProvider(makeAppDiagnosticsSources);

// The support report for `pageName`, from the container's sources.
QCoro::Task<QString> collectAppDiagnostics(QString pageName, ProviderContainer &container);

} // namespace orvat
