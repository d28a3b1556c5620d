#pragma once

#include "app/api/share/share_repository.h"
#include "app/models/share/share_capabilities.h"
#include "framework/state/provider.h"
#include "share_service.h"
#include "share_system.h"

#include <memory>

namespace orvat {

// The share client's providers, app-wide and lazily created.
// `shareRepositoryProvider` (NetworkShareRepository) is in share_repository.h.

std::shared_ptr<ShareSystem> makeShareSystem(Ref &ref);
// NativeShareSystem over the engine's messenger.
inline const Provider<std::shared_ptr<ShareSystem>> shareSystemProvider(makeShareSystem);

std::shared_ptr<ShareService> makeShareService(Ref &ref);
// The repository and the share system, with the build's public web base.
inline const Provider<std::shared_ptr<ShareService>> shareServiceProvider(makeShareService);

// ShareCapabilities::current().
inline const Provider<ShareCapabilities> configuredShareCapabilitiesProvider([](Ref &) {
    return ShareCapabilities::current();
});

// What the share sheet offers: the configured flags, unless a test or the
// app's wiring puts other ones here.
inline const Provider<ShareCapabilities> shareCapabilitiesProvider([](Ref &ref) {
    return ref.watch(configuredShareCapabilitiesProvider);
});

// The configured flags without the in-app chat and the poster, whose pages
// this build does not have yet: the app's wiring overrides
// shareCapabilitiesProvider with it.
ShareCapabilities shareCapabilitiesWithoutSharePages(Ref &ref);

QCoro::Task<bool> wechatInstalledForShare(Ref ref);
// Whether WeChat is installed for sharing: false at once on this build.
inline const FutureProvider<bool> wechatInstalledForShareProvider(wechatInstalledForShare);

} // namespace orvat
