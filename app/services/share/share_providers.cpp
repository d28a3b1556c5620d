/*
 * Builds the share objects from the providers they depend on and narrows the share options to what
 * this build can show.
 */
#include "share_providers.h"

#include "app/config/service_origins.h"
#include "app/core/platform/platform_providers.h"
#include "native_share_system.h"

namespace orvat {

std::shared_ptr<ShareSystem> makeShareSystem(Ref &ref)
{
    return std::make_shared<NativeShareSystem>(ref.watch(engineMessengerProvider),
                                               NativeShareSystemKeys::current());
}

std::shared_ptr<ShareService> makeShareService(Ref &ref)
{
    return std::make_shared<ShareService>(ref.watch(shareRepositoryProvider),
                                          ref.watch(shareSystemProvider),
                                          ServiceOrigins::publicWebBaseUrl());
}

ShareCapabilities shareCapabilitiesWithoutSharePages(Ref &ref)
{
    // Changed as a local copy, so the configured flags stay as they are for others. Switches are
    // only turned off here, never on.
    ShareCapabilities flags = ref.watch(configuredShareCapabilitiesProvider);
    flags.inAppChat = false;
    flags.poster = false;
    return flags;
}

QCoro::Task<bool> wechatInstalledForShare(Ref)
{
    co_return false;
}

} // namespace orvat
