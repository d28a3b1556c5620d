#pragma once

#include "engine/app_lifecycle.h"
#include "framework/state/provider.h"

namespace orvat {

// The application's lifecycle as the host reports it; the module entry
// overrides this with the host's. Without one, nothing hears the application
// come back to the foreground.
inline const Provider<AppLifecycle *> appLifecycleProvider([](Ref &) -> AppLifecycle * {
    return nullptr;
});

} // namespace orvat
