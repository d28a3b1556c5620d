#include "ov_current_user_controller.h"

#include "ov_user_manager_provider.h"

namespace orvat {

std::optional<OVUser> OVCurrentUserController::build()
{
    const std::shared_ptr<OVUserManager> manager = ref().watch(ovUserManagerProvider);
    const OVUserManager *source = manager.get();
    // The connection ends with this build, so it never outlives the controller.
    const QMetaObject::Connection connection =
        QObject::connect(source, &OVUserManager::changed, source,
                         [this, source] { setState(source->currentUser()); });
    ref().onDispose([connection] { QObject::disconnect(connection); });
    return manager->currentUser();
}

} // namespace orvat
