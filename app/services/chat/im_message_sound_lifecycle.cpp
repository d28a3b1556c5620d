/*
 * Keeps a flag that is true while the app is in the resumed state, and false without a lifecycle
 * object.
 */
#include "im_message_sound_lifecycle.h"

#include "app/services/platform/platform_providers.h"
#include "engine/app_lifecycle.h"

#include <QObject>

namespace orvat {

bool ImMessageSoundLifecycle::build()
{
    AppLifecycle *lifecycle = ref().watch(appLifecycleProvider);
    if (!lifecycle)
        return false;
    const std::weak_ptr<detail::NotifierBase> weak = weak_from_this();
    const QMetaObject::Connection connection = QObject::connect(
        lifecycle, &AppLifecycle::stateChanged, lifecycle,
        [this, weak](AppLifecycleState state) {
            // The callback holds only a weak pointer, so it does not keep the notifier alive and
            // skips `this` once that is gone.
            if (weak.lock())
                setState(state == AppLifecycleState::Resumed);
        });
    ref().onDispose([connection] { QObject::disconnect(connection); });
    return lifecycle->state() == AppLifecycleState::Resumed;
}

} // namespace orvat
