/*
 * Builds the alert recorder and the error store and ties them together through clear hooks
 * registered while the store is built.
 */
#include "diagnostic_recorders.h"

#include "app/core/platform/platform_providers.h"
#include "appearance_diagnostics_source.h"

namespace orvat {

std::shared_ptr<MessageAlertDiagnostics> makeMessageAlertDiagnostics(Ref &ref)
{
    return std::make_shared<MessageAlertDiagnostics>(ref.watch(clockProvider));
}

std::shared_ptr<DiagnosticErrorStore> makeDiagnosticErrorStore(Ref &ref)
{
    auto store = std::make_shared<DiagnosticErrorStore>();
    // Held weakly, so the hook does not keep the recorder alive; once it is gone, clearing skips
    // it.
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

} // namespace orvat
