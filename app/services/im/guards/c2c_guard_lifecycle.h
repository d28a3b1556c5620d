#pragma once

#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QObject>
#include <functional>
#include <memory>

namespace orvat {

class AppLifecycle;
enum class AppLifecycleState;

// Runs the C2C guard synchronisation and the list refreshes once on start
// and again on every return to the foreground, one run at a time.
class C2cGuardLifecycle : public std::enable_shared_from_this<C2cGuardLifecycle>
{
public:
    using RunTest = std::function<bool()>;
    using Operation = std::function<QCoro::Task<>()>;

    // Starts listening to `lifecycle` (none: always in the foreground) and
    // triggers the first run on the next turn of the event loop.
    static std::shared_ptr<C2cGuardLifecycle> create(RunTest runTest, Operation operation,
                                                     AppLifecycle *lifecycle);

    // The running run, or a new one; a finished task when disposed, in the
    // background or when the run test says no. Never fails.
    QCoro::Task<> trigger();
    void onStateChanged(AppLifecycleState state);
    void dispose();

    bool isRunning() const { return m_inFlight.isValid() && !m_inFlight.isDone(); }

private:
    C2cGuardLifecycle(RunTest runTest, Operation operation);
    static QCoro::Task<> runQuietly(Operation operation);
    static QCoro::Task<> nothing() { co_return; }

    RunTest m_runTest;
    Operation m_operation;
    bool m_foreground = true;
    bool m_waitingForFirstRun = true;
    bool m_disposed = false;
    SharedTask<void> m_inFlight;
    std::unique_ptr<QObject> m_listener;
};

// The lifecycle of the current session identity; the app root watches it.
std::shared_ptr<C2cGuardLifecycle> makeC2cGuardLifecycle(Ref &ref);
inline const Provider<std::shared_ptr<C2cGuardLifecycle>>
    c2cGuardLifecycleProvider(makeC2cGuardLifecycle);

} // namespace orvat
