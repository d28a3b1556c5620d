/*
 * Closes the app's notifications through the plug-in and counts a missing plug-in as success. The
 * provider watches the engine messenger, so the clean-up object belongs to the current one.
 */
#include "notification_cleanup.h"

#include "app/core/platform/platform_providers.h"
#include "framework/plugins/local_notifications.h"
#include "framework/plugins/platform_exception.h"

namespace orvat {

namespace {

// Takes the pointer by value, so a suspended call does not read the object that started it.
QCoro::Task<> closeAllOn(BinaryMessenger *messenger)
{
    const LocalNotifications notifications(messenger);
    try {
        co_await notifications.cancelAll();
    } catch (const PluginUnavailableException &) {
    }
}

} // namespace

NativeNotificationCleanup::NativeNotificationCleanup(BinaryMessenger *messenger)
    : m_messenger(messenger)
{}

QCoro::Task<> NativeNotificationCleanup::clean()
{
    return closeAllOn(m_messenger);
}

std::shared_ptr<NotificationCleanup> makeNotificationCleanup(Ref &ref)
{
    return std::make_shared<NativeNotificationCleanup>(ref.watch(engineMessengerProvider));
}

} // namespace orvat
