#include "diagnostics_providers.h"

#include "app/services/platform/platform_providers.h"

namespace orvat {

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
    return store;
}

} // namespace orvat
