#pragma once

#include "diagnostic_error_store.h"
#include "framework/state/provider.h"
#include "message_alert_diagnostics.h"

#include <memory>

namespace orvat {

// The process's recorders, which every layer may write to. Clearing the error
// store (a new signed-in identity) also clears the alert recorder and the
// appearance read diagnostics.
std::shared_ptr<MessageAlertDiagnostics> makeMessageAlertDiagnostics(Ref &ref);
inline const Provider<std::shared_ptr<MessageAlertDiagnostics>>
    messageAlertDiagnosticsProvider(makeMessageAlertDiagnostics);
std::shared_ptr<DiagnosticErrorStore> makeDiagnosticErrorStore(Ref &ref);
inline const Provider<std::shared_ptr<DiagnosticErrorStore>>
    diagnosticErrorStoreProvider(makeDiagnosticErrorStore);

} // namespace orvat
