#pragma once

#include "desktop_notification_payload.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <QObject>
#include <functional>
#include <memory>

namespace orvat {

class BinaryMessenger;
class LocalNotifications;

// Desktop notifications through the local-notifications plug-in. Without a
// notification service they are silently unavailable; nothing waits for one.
class FlutterDesktopNotificationService
{
public:
    using SessionCheck = std::function<bool(const DesktopNotificationPayload &payload)>;

    FlutterDesktopNotificationService(BinaryMessenger *messenger, SessionCheck matchesSession,
                                      QString processId);
    ~FlutterDesktopNotificationService();

    // Initialises the plug-in (once it succeeds) and starts hearing clicks.
    QCoro::Task<> start();
    // Shows the payload's notification under `id` (the same id replaces an
    // earlier one), while it still belongs to the session.
    QCoro::Task<> show(int id, DesktopNotificationPayload payload);
    // Parsed payloads of clicked notifications.
    Stream<DesktopNotificationPayload> notificationClicks() const;
    void dispose();

    bool isInitialised() const;

private:
    struct State;
    static QCoro::Task<> started(std::shared_ptr<State> state);
    static QCoro::Task<> shown(std::shared_ptr<State> state, int id,
                               DesktopNotificationPayload payload);
    std::shared_ptr<State> d;
};

std::shared_ptr<FlutterDesktopNotificationService> makeDesktopNotificationService(Ref &ref);
inline const Provider<std::shared_ptr<FlutterDesktopNotificationService>>
    desktopNotificationServiceProvider(makeDesktopNotificationService);

} // namespace orvat
