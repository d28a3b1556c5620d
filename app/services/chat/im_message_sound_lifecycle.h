#pragma once

#include "framework/state/provider.h"

namespace orvat {

// True while the application is in the foreground (its lifecycle state is
// resumed). Without a lifecycle from the host it is never in the foreground.
class ImMessageSoundLifecycle : public Notifier<bool>
{
protected:
    bool build() override;
};

inline const NotifierProvider<ImMessageSoundLifecycle> imMessageSoundLifecycleProvider;

} // namespace orvat
