/*
 * Copies chosen values from the start-up container into overrides for the application's container.
 * Values held by pointer, such as the current-user manager, stay one shared object in both.
 */
#include "startup_inheritance.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/legal/legal_web_origin.h"
#include "app/components/legal/legal_html_view.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/stores/companion/pending_companion_destination.h"
#include "app/stores/share/pending_share_link.h"
#include "host_window.h"

namespace orvat {

namespace {
// The value is read now, while the list is built, and not when the new container first asks for
// it.
template <typename P> Override inherit(ProviderContainer &startup, const P &provider)
{
    return provider.overrideWithValue(startup.read(provider));
}
} // namespace

// A provider left out of this list is resolved by the new container on its own, so a service that
// must exist once per process has to be added here.
std::vector<Override> startupInheritance(ProviderContainer &startup)
{
    std::vector<Override> overrides;
    overrides.push_back(inherit(startup, engineMessengerProvider));
    overrides.push_back(inherit(startup, platformLogProvider));
    overrides.push_back(inherit(startup, appLifecycleProvider));
    overrides.push_back(inherit(startup, platformViewRegistryProvider));
    overrides.push_back(inherit(startup, hostWindowProvider));
    overrides.push_back(inherit(startup, apiBaseUrlProvider));
    overrides.push_back(inherit(startup, legalWebOriginProvider));
    overrides.push_back(inherit(startup, clockProvider));
    overrides.push_back(inherit(startup, preferencesProvider));
    overrides.push_back(inherit(startup, secureStoreProvider));
    overrides.push_back(inherit(startup, legalRuntimeProvider));
    // Without this line the new container would make a second manager, with its own users in
    // memory and its own write queue.
    overrides.push_back(inherit(startup, ovUserManagerProvider));
    overrides.push_back(inherit(startup, pendingShareLinkProvider));
    overrides.push_back(inherit(startup, pendingCompanionDestinationProvider));
    return overrides;
}

} // namespace orvat
