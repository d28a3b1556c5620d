/*
 * Joins the desktop shell to the host's window. The navigator drives the window and the router,
 * and the first-frame task is taken from that same navigator, so both depend on a window being
 * there.
 */
#include "host_window.h"

#include "app/core/platform/first_frame.h"
#include "app/routes/router_ref.h"
#include "app/services/desktop/window_shell_navigator.h"
#include "app/viewmodels/social_push/desktop_social_click_navigation.h"
#include "engine/engine_view.h"

namespace orvat {

std::shared_ptr<DesktopShellNavigator> makeHostShellNavigator(Ref &ref)
{
    const HostWindow host = ref.read(hostWindowProvider);
    // Without a window there is no navigator, and makeHostFirstFrame then returns a default-made
    // task.
    if (!host.window)
        return nullptr;
    // The navigator lives in this container, so the container outlives it.
    ProviderContainer *container = &ref.container();
    return std::make_shared<WindowShellNavigator>(
        host.window, host.view, [container]() -> Router * {
            // Asked at each use, so a router that was replaced is found; the result is null while
            // there is none.
            const auto current = container->read(routerRefProvider);
            return current ? current->router() : nullptr;
        });
}

SharedTask<void> makeHostFirstFrame(Ref &ref)
{
    // The shell navigator already waits for the view's first frame.
    const std::shared_ptr<DesktopShellNavigator> navigator =
        ref.read(desktopShellNavigatorProvider);
    return navigator ? SharedTask<void>(navigator->firstFrameDrawn()) : SharedTask<void>();
}

std::vector<Override> hostWindowWiring()
{
    return {desktopShellNavigatorProvider.overrideWith(makeHostShellNavigator),
            firstFrameProvider.overrideWith(makeHostFirstFrame),
            desktopSocialNavigationProvider.overrideWith(makeDesktopSocialClickNavigation)};
}

} // namespace orvat
