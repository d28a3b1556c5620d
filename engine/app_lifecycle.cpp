#include "app_lifecycle.h"

#include <QPointer>

namespace orvat {

namespace {
int rank(AppLifecycleState s)
{
    switch (s) {
    case AppLifecycleState::Resumed: return 0;
    case AppLifecycleState::Inactive: return 1;
    case AppLifecycleState::Hidden: return 2;
    case AppLifecycleState::Paused: return 3;
    case AppLifecycleState::Detached: return 4;
    }
    return 4;
}

AppLifecycleState fromRank(int r)
{
    static constexpr AppLifecycleState ladder[] = {
        AppLifecycleState::Resumed, AppLifecycleState::Inactive, AppLifecycleState::Hidden,
        AppLifecycleState::Paused, AppLifecycleState::Detached};
    return ladder[r];
}
} // namespace

const char *lifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Detached: return "detached";
    case AppLifecycleState::Resumed: return "resumed";
    case AppLifecycleState::Inactive: return "inactive";
    case AppLifecycleState::Hidden: return "hidden";
    case AppLifecycleState::Paused: return "paused";
    }
    return "unknown";
}

AppLifecycle::AppLifecycle(QObject *parent)
    : QObject(parent)
{}

void AppLifecycle::moveTo(AppLifecycleState target)
{
    if (target == m_state)
        return;
    const int to = rank(target);
    if (target == AppLifecycleState::Detached) {
        m_state = target;
        emit stateChanged(m_state);
        return;
    }
    // Leaving "detached" is a window being shown, not a return from the
    // background: the ladder is entered at inactive and climbed from there,
    // so no listener hears a pause or a hide that never happened.
    int from = rank(m_state);
    if (m_state == AppLifecycleState::Detached) {
        from = rank(AppLifecycleState::Inactive);
        m_state = AppLifecycleState::Inactive;
        emit stateChanged(m_state);
    }
    const int step = to > from ? 1 : -1;
    while (from != to) {
        from += step;
        m_state = fromRank(from);
        emit stateChanged(m_state);
    }
}

bool AppLifecycle::requestClose()
{
    if (m_closeReleased) {
        m_closeReleased = false;
        return true;
    }
    // A second close while the first is held waits with it.
    if (m_closeWaiting)
        return false;
    emit closeRequested();
    if (m_deferrals == 0)
        return true;
    m_closeWaiting = true;
    return false;
}

std::shared_ptr<void> AppLifecycle::deferClose()
{
    ++m_deferrals;
    QPointer<AppLifecycle> self(this);
    return std::shared_ptr<void>(nullptr, [self](void *) {
        if (self)
            self->releaseDeferral();
    });
}

void AppLifecycle::releaseDeferral()
{
    if (m_deferrals == 0 || --m_deferrals > 0 || !m_closeWaiting)
        return;
    m_closeWaiting = false;
    m_closeReleased = true;
    // Not from inside the releasing caller: it may be a widget being torn down.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_closeReleased)
                emit closeResumed();
        },
        Qt::QueuedConnection);
}

} // namespace orvat
