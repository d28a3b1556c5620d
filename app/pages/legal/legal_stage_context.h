#pragma once

#include "app/services/legal/legal_runtime.h"
#include "framework/async/clock.h"
#include "framework/logging/logger.h"

#include <memory>

namespace orvat {

class AppLifecycle;
class ProviderContainer;

// What the legal stages of start-up (the consent gate and the remote legal
// host) take from the application.
struct LegalStageContext
{
    std::shared_ptr<LegalRuntime> runtime;
    QString apiBaseUrl;
    QString webOrigin; // serves "/legal/releases/<revision>.html"
    std::shared_ptr<Clock> clock;
    AppLifecycle *lifecycle = nullptr;
    Logger logger;

    // The values of `container`'s providers.
    static LegalStageContext from(ProviderContainer &container);
};

} // namespace orvat
