#pragma once

#include "app/services/desktop/desktop_notification_navigation.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace orvat {

class EngineView;

// The window and view the engine host shows the app in; absent in tests that
// build the root without a window.
struct HostWindow
{
    QPointer<QWidget> window;
    QPointer<EngineView> view;
};

inline const Provider<HostWindow> hostWindowProvider([](Ref &) { return HostWindow{}; });

// Raises the host window and navigates the router of the session that is
// current when a notification is clicked. None without a window.
std::shared_ptr<DesktopShellNavigator> makeHostShellNavigator(Ref &ref);

// Completes once the host view drew its first frame; at once without a view.
SharedTask<void> makeHostFirstFrame(Ref &ref);

// The desktop shell navigator made from the host window, its first frame, and
// where clicks on social notifications lead.
std::vector<Override> hostWindowWiring();

} // namespace orvat
