/*
 * Loads the shipped release through the runtime, then returns a gate whose callbacks read, store
 * and show consent through that same runtime. Loading has to finish first, because the
 * presentation dereferences the current binding at once.
 */
#include "privacy_consent_stage.h"

#include "privacy_consent_gate.h"
#include "remote_legal_host.h"

namespace orvat {

QCoro::Task<QWidget *> loadConsentApplication(LegalStageContext context,
                                              std::function<QWidget *()> buildApplication)
{
    const auto runtime = context.runtime;
    auto loading = runtime->load();
    co_await std::move(loading);
    const bool updated = runtime->hasPreviousConsent();

    PrivacyConsentGateOptions options;
    options.presentation = PrivacyConsentPresentation::bound(*runtime->currentBinding(), updated);
    // These callbacks run after this coroutine has ended, so they capture by copy.
    options.readAccepted = [runtime] { return runtime->readAccepted(); };
    options.accept = [runtime] { return runtime->accept(); };
    options.loadDocument = [runtime](QString asset) { return runtime->document(asset); };
    options.buildApplication = [context, buildApplication]() -> QWidget * {
        return new RemoteLegalHost(context, buildApplication);
    };
    co_return new PrivacyConsentGate(std::move(options));
}

} // namespace orvat
