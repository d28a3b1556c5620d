#pragma once

#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "framework/plugins/preferences.h"
#include "framework/plugins/secure_store.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

class AppLifecycle;
class BinaryMessenger;
class PlatformLog;

// What the module takes from its host: the messenger the plug-ins answer on and
// the platform log. The entry (and each test) overrides both at the root; read
// without an override they fail, so a missing wiring shows at once.
BinaryMessenger *missingMessenger(Ref &ref);
inline const Provider<BinaryMessenger *> engineMessengerProvider(missingMessenger);
PlatformLog *noPlatformLog(Ref &ref);
inline const Provider<PlatformLog *> platformLogProvider(noPlatformLog);
// The application's lifecycle as the host reports it; without one (some tests)
// nothing hears the application come back to the foreground.
inline const Provider<AppLifecycle *> appLifecycleProvider([](Ref &) -> AppLifecycle * {
    return nullptr;
});

// The services every area shares. The preferences are opened once at start-up;
// copies share one memory image, so each reader sees every write.
Preferences makePreferences(Ref &ref);
inline const Provider<Preferences> preferencesProvider(makePreferences);
SecureStore makeSecureStore(Ref &ref);
inline const Provider<SecureStore> secureStoreProvider(makeSecureStore);
Logger makeLogger(Ref &ref);
inline const Provider<Logger> loggerProvider(makeLogger);

// Wall time, monotonic time and timers; tests override it with a VirtualClock.
std::shared_ptr<Clock> makeAppClock(Ref &ref);
inline const Provider<std::shared_ptr<Clock>> clockProvider(makeAppClock);

} // namespace orvat
