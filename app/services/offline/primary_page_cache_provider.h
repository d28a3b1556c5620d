#pragma once

#include "framework/state/provider.h"
#include "primary_page_cache.h"

#include <memory>

namespace orvat {

// The desktop application ships the display cache disabled; tests switch it on.
inline const Provider<DisplayCacheMode> primaryPageCacheModeProvider([](Ref &) {
    return DisplayCacheMode::Disabled;
});

// The app's one display cache, configured for the signed-in account (none while
// signed out or while a sign-out is under way) and disposed with the provider.
// Listen to the cache's `changed` signal for its state.
std::shared_ptr<PrimaryPageCache> makePrimaryPageCache(Ref &ref);
inline const Provider<std::shared_ptr<PrimaryPageCache>>
    primaryPageCacheProvider(makePrimaryPageCache);

} // namespace orvat
