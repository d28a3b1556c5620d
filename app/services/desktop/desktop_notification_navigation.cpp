/*
 * Raises the window and leads it to the Messages tab, once the first-frame wait begun in the
 * constructor is over.
 */
#include "desktop_notification_navigation.h"

namespace orvat {

namespace {
const QString kMessages = QStringLiteral("/messages");
}

DesktopNotificationNavigationHandler::DesktopNotificationNavigationHandler(
    std::shared_ptr<DesktopShellNavigator> navigator)
    : m_navigator(std::move(navigator))
{
    if (m_navigator)
        m_firstFrame = SharedTask<void>(m_navigator->firstFrameDrawn());
}

QCoro::Task<> DesktopNotificationNavigationHandler::openMessages(std::function<bool()> canContinue)
{
    // Hands the members to a static coroutine by value, so a run still waiting for the frame
    // doesn't depend on the handler staying alive.
    return opened(m_navigator, m_firstFrame, std::move(canContinue));
}

QCoro::Task<>
DesktopNotificationNavigationHandler::opened(std::shared_ptr<DesktopShellNavigator> navigator,
                                             SharedTask<void> firstFrame,
                                             std::function<bool()> canContinue)
{
    if (!navigator)
        co_return;
    co_await firstFrame;
    if (canContinue && !canContinue())
        co_return;
    // Raised before the location is compared, so a click with Messages already open still brings
    // the window forward and merely skips the navigation.
    navigator->raiseWindow();
    if (navigator->currentLocation() == kMessages)
        co_return;
    navigator->go(kMessages);
}

std::shared_ptr<DesktopNotificationNavigationHandler>
makeDesktopNotificationNavigationHandler(Ref &ref)
{
    return std::make_shared<DesktopNotificationNavigationHandler>(
        ref.watch(desktopShellNavigatorProvider));
}

} // namespace orvat
