/*
 * Collects what the legal start-up stages need from the providers in one pass, so those stages can
 * work without the container.
 */
#include "legal_stage_context.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/legal/legal_web_origin.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/legal/legal_runtime_provider.h"

namespace orvat {

LegalStageContext LegalStageContext::from(ProviderContainer &container)
{
    LegalStageContext context;
    context.runtime = container.read(legalRuntimeProvider);
    context.apiBaseUrl = container.read(apiBaseUrlProvider);
    context.webOrigin = container.read(legalWebOriginProvider);
    context.clock = container.read(clockProvider);
    // A plain pointer, unlike the shared runtime and clock: the context does not keep the
    // lifecycle object alive.
    context.lifecycle = container.read(appLifecycleProvider);
    context.logger = container.read(loggerProvider);
    return context;
}

} // namespace orvat
