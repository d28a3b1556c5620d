#include "host_window.h"

#include "app/routes/router_ref.h"
#include "app/services/desktop/window_shell_navigator.h"
#include "app/viewmodels/social_push/desktop_social_click_navigation.h"
#include "engine/engine_view.h"

namespace orvat {

std::shared_ptr<DesktopShellNavigator> makeHostShellNavigator(Ref &ref)
{
    const HostWindow host = ref.read(hostWindowProvider);
    if (!host.window)
        return nullptr;
    // The navigator lives in this container, so the container outlives it.
    ProviderContainer *container = &ref.container();
    return std::make_shared<WindowShellNavigator>(
        host.window, host.view, [container]() -> Router * {
            const auto current = container->read(routerRefProvider);
            return current ? current->router() : nullptr;
        });
}

std::vector<Override> hostWindowWiring()
{
    return {desktopShellNavigatorProvider.overrideWith(makeHostShellNavigator),
            desktopSocialNavigationProvider.overrideWith(makeDesktopSocialClickNavigation)};
}

} // namespace orvat
