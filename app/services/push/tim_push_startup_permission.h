#pragma once

#include "framework/state/provider.h"

#include <QObject>
#include <memory>

namespace orvat {

// Asks for the start-up permissions once a signed-in session past onboarding
// is in front, then lets the push lifecycle reconcile. It asks at most once
// per its life: a later sign-in re-checks, finds it asked and stops.
//
// Triggers: the first frame, every change of the session store, every return
// of the app to the foreground. Each schedules the check on a later turn of
// the event loop, after the change that raised it has settled.
class TimPushStartupPermission : public std::enable_shared_from_this<TimPushStartupPermission>
{
public:
    explicit TimPushStartupPermission(Ref ref);

    // Hears the triggers; called once, by the provider.
    void listen();
    void dispose();

    bool hasRequested() const { return m_requested; }
    bool isDisposed() const { return m_disposed; }

private:
    void schedule();
    void check();
    static QCoro::Task<> request(std::weak_ptr<TimPushStartupPermission> weak, Ref ref);

    Ref m_ref;
    bool m_disposed = false;
    bool m_requested = false;
    // Owns the scheduled checks and the lifecycle connection.
    std::unique_ptr<QObject> m_context;
};

std::shared_ptr<TimPushStartupPermission> makeTimPushStartupPermission(Ref &ref);
inline const Provider<std::shared_ptr<TimPushStartupPermission>>
    timPushStartupPermissionProvider(makeTimPushStartupPermission);

} // namespace orvat
