/*
 * Builds the shared services; preferences and secure storage watch the messenger provider, whose
 * default throws until it is overridden.
 */
#include "platform_providers.h"

#include <stdexcept>

namespace orvat {

BinaryMessenger *missingMessenger(Ref &)
{
    throw std::logic_error("engineMessengerProvider must be overridden by the module entry");
}

// Unlike the messenger, an absent log does not throw: makeLogger() passes the null pointer on to
// Logger.
PlatformLog *noPlatformLog(Ref &)
{
    return nullptr;
}

Preferences makePreferences(Ref &ref)
{
    return Preferences(ref.watch(engineMessengerProvider));
}

SecureStore makeSecureStore(Ref &ref)
{
    return SecureStore(ref.watch(engineMessengerProvider));
}

Logger makeLogger(Ref &ref)
{
    return Logger(ref.watch(platformLogProvider));
}

std::shared_ptr<Clock> makeAppClock(Ref &)
{
    return std::make_shared<SystemClock>();
}

} // namespace orvat
