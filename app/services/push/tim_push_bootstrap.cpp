/*
 * Starts the push providers by watching them and ignores their values. The monostate only gives
 * each provider something to return.
 */
#include "tim_push_bootstrap.h"

#include "tim_push_client_provider.h"
#include "tim_push_lifecycle.h"
#include "tim_push_navigation_coordinator.h"
#include "tim_push_startup_permission.h"

namespace orvat {

std::monostate keepBusinessPushForeground(Ref &ref)
{
    ref.watch(timPushClientProvider);
    return {};
}

std::monostate startTimPush(Ref &ref)
{
    // Watching, unlike a single read, ties each part's life to this provider.
    ref.watch(timPushStartupPermissionProvider);
    ref.watch(timPushLifecycleProvider);
    ref.watch(timPushNavigationCoordinatorProvider);
    ref.watch(businessPushForegroundProvider);
    return {};
}

} // namespace orvat
