#pragma once

#include <QObject>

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

signals:
    void stateChanged(orvat::AppLifecycleState state);

private:
    AppLifecycleState m_state = AppLifecycleState::Detached;
};

} // namespace orvat
