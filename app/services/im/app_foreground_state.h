#pragma once

#include "framework/state/provider.h"

#include <QObject>
#include <memory>

namespace orvat {

// True while the application is resumed: at first also when the platform has
// not reported a lifecycle state yet, afterwards exactly when the last
// reported state is resumed.
class AppForegroundState : public Notifier<bool>
{
protected:
    bool build() override;

private:
    std::unique_ptr<QObject> m_context;
};

// Presence is shown only in the foreground.
inline const NotifierProvider<AppForegroundState> imPresenceForegroundProvider;
// The incoming-message alerts tell foreground from background by it.
inline const NotifierProvider<AppForegroundState> imMessageSoundLifecycleProvider;

} // namespace orvat
