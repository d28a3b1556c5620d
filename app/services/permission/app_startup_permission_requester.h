#pragma once

#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Asks for the permissions the app wants at start-up (notifications and the
// like). The home page and the push start-up call it once.
class AppStartupPermissionRequester
{
public:
    virtual ~AppStartupPermissionRequester() = default;
    virtual QCoro::Task<> request() = 0;
};

// A desktop grants these without a prompt: completes at once, asking nothing.
class PermissionHandlerAppStartupPermissionRequester final : public AppStartupPermissionRequester
{
public:
    QCoro::Task<> request() override;
};

inline const Provider<std::shared_ptr<AppStartupPermissionRequester>>
    appStartupPermissionRequesterProvider(
        [](Ref &) -> std::shared_ptr<AppStartupPermissionRequester> {
            return std::make_shared<PermissionHandlerAppStartupPermissionRequester>();
        });

// Raised whenever the notification permission may have changed, so whatever
// shows its state reads it again.
inline const StateProvider<int> notificationPermissionRevisionProvider(0);

} // namespace orvat
