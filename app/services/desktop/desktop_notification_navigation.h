#pragma once

#include "desktop_notification_payload.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QString>
#include <functional>
#include <memory>

namespace orvat {

// What a notification click needs of the window and the router; the module
// root fills it once both exist.
class DesktopShellNavigator
{
public:
    virtual ~DesktopShellNavigator() = default;

    // The router's current location ("/messages", "/conversations/c2c/u1"...).
    virtual QString currentLocation() const = 0;
    virtual void go(const QString &location) = 0;
    // Opens `location` over the current page; back returns to it.
    virtual void push(const QString &location) { go(location); }
    // Completes once the window has drawn a frame after this call (at once
    // when one was drawn since the navigator was made).
    virtual QCoro::Task<> firstFrameDrawn() = 0;
    // Brings the main window forward and gives it the focus.
    virtual void raiseWindow() = 0;
};

// None until the root sets one; clicks then lead nowhere.
inline const Provider<std::shared_ptr<DesktopShellNavigator>>
    desktopShellNavigatorProvider([](Ref &) { return std::shared_ptr<DesktopShellNavigator>(); });

// Where a clicked message or friend-request notification leads: the Messages
// tab (never the conversation itself), with the window raised.
class DesktopNotificationNavigationHandler
{
public:
    explicit DesktopNotificationNavigationHandler(std::shared_ptr<DesktopShellNavigator> navigator);

    // `canContinue` runs after the first frame; nothing happens once it fails.
    QCoro::Task<> openMessages(std::function<bool()> canContinue);

private:
    static QCoro::Task<> opened(std::shared_ptr<DesktopShellNavigator> navigator,
                                SharedTask<void> firstFrame, std::function<bool()> canContinue);

    std::shared_ptr<DesktopShellNavigator> m_navigator;
    SharedTask<void> m_firstFrame;
};

std::shared_ptr<DesktopNotificationNavigationHandler>
makeDesktopNotificationNavigationHandler(Ref &ref);
inline const Provider<std::shared_ptr<DesktopNotificationNavigationHandler>>
    desktopNotificationNavigationHandlerProvider(makeDesktopNotificationNavigationHandler);

// Where a clicked social notification leads (the social-notification poll
// fills it); by default nowhere.
class DesktopSocialNavigation
{
public:
    virtual ~DesktopSocialNavigation() = default;
    virtual QCoro::Task<> open(DesktopNotificationPayload payload,
                               std::function<bool()> canContinue) = 0;
};
inline const Provider<std::shared_ptr<DesktopSocialNavigation>> desktopSocialNavigationProvider(
    [](Ref &) { return std::shared_ptr<DesktopSocialNavigation>(); });

} // namespace orvat
