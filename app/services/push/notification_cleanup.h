#pragma once

#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;

// Takes the signed-out account's delivered notifications off the screen.
class NotificationCleanup
{
public:
    virtual ~NotificationCleanup() = default;
    virtual QCoro::Task<> clean() = 0;
};

// Through the local-notifications plug-in: every notification this app still
// shows is closed. Without a notification service none can be showing, so it
// completes at once; any other failure of the plug-in fails it.
class NativeNotificationCleanup final : public NotificationCleanup
{
public:
    explicit NativeNotificationCleanup(BinaryMessenger *messenger);
    QCoro::Task<> clean() override;

private:
    BinaryMessenger *m_messenger;
};

std::shared_ptr<NotificationCleanup> makeNotificationCleanup(Ref &ref);
inline const Provider<std::shared_ptr<NotificationCleanup>>
    notificationCleanupProvider(makeNotificationCleanup);

} // namespace orvat
