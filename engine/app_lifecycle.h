#pragma once

#include <QObject>
#include <memory>

namespace orvat {

enum class AppLifecycleState {
    Detached, // no window yet
    Resumed,  // the window is shown and active
    Inactive, // shown, but another application has the focus
    Hidden,   // minimised or hidden
    Paused,   // hidden and not expected back soon
};

const char *lifecycleStateName(AppLifecycleState state);

// The application's lifecycle as the module sees it. A move between two states
// passes through every state in between (resumed, inactive, hidden, paused), one
// signal each, so listeners never miss the step they care about. Leaving
// detached (the window shown at last) enters that ladder at inactive.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    AppLifecycleState state() const { return m_state; }
    void moveTo(AppLifecycleState target);

    // Closing the window. The host asks before the window closes: listeners of
    // closeRequested() that still have work to put on disk take a deferral,
    // and the window stays until the last deferral is released (then
    // closeResumed() tells the host to close it again). True when it may close now.
    bool requestClose();
    // Only meaningful inside closeRequested(); releasing the handle (dropping
    // every copy) ends the deferral.
    std::shared_ptr<void> deferClose();
    bool isCloseDeferred() const { return m_deferrals > 0; }

signals:
    void stateChanged(orvat::AppLifecycleState state);
    void closeRequested();
    void closeResumed();

private:
    void releaseDeferral();

    AppLifecycleState m_state = AppLifecycleState::Detached;
    int m_deferrals = 0;
    // A close was held back and goes ahead, unasked, once the deferrals end.
    bool m_closeWaiting = false;
    bool m_closeReleased = false;
};

} // namespace orvat
