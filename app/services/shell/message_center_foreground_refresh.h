#pragma once

#include "framework/async/clock.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class AppLifecycle;

// On every return of the window to the foreground, reloads the message
// badge, the conversations, the friends and the group data together, at most
// once every 30 seconds and only for a session that reached the main shell.
// Failures are swallowed: the pages showing the data report their own.
class MessageCenterForegroundRefreshCoordinator
    : public std::enable_shared_from_this<MessageCenterForegroundRefreshCoordinator>
{
public:
    using Action = std::function<QCoro::Task<>()>;
    struct Actions
    {
        std::function<bool()> canRun;
        Action badge;
        Action conversations;
        Action friends;
        Action groups;
    };
    static constexpr std::chrono::seconds kMinimumInterval{30};

    // Listens to `lifecycle` (may be none); nothing runs before the first resume.
    static std::shared_ptr<MessageCenterForegroundRefreshCoordinator>
    create(Actions actions, std::shared_ptr<Clock> clock, AppLifecycle *lifecycle);

    // The full refresh under way, or a new one; never fails.
    QCoro::Task<> trigger();
    // The badge refresh under way, or a new one; never fails.
    QCoro::Task<> refreshBadge();
    void dispose();

    bool isRunning() const { return m_inFlight.isValid() && !m_inFlight.isDone(); }

private:
    MessageCenterForegroundRefreshCoordinator(Actions actions, std::shared_ptr<Clock> clock);

    static QCoro::Task<> ignoreFailure(Action action);
    static QCoro::Task<> runAll(SharedTask<void> badge, SharedTask<void> conversations,
                                SharedTask<void> friends, SharedTask<void> groups);
    static QCoro::Task<> nothing() { co_return; }
    bool canRun() const { return m_actions.canRun && m_actions.canRun(); }

    Actions m_actions;
    std::shared_ptr<Clock> m_clock;
    // Monotonic, so a wall clock set back cannot hold refreshes off.
    std::optional<std::chrono::nanoseconds> m_lastRun;
    SharedTask<void> m_inFlight;
    SharedTask<void> m_badgeInFlight;
    bool m_disposed = false;
    std::unique_ptr<QObject> m_listener;
};

std::shared_ptr<MessageCenterForegroundRefreshCoordinator>
makeMessageCenterForegroundRefresh(Ref &ref);
inline const Provider<std::shared_ptr<MessageCenterForegroundRefreshCoordinator>>
    messageCenterForegroundRefreshProvider(makeMessageCenterForegroundRefresh);

} // namespace orvat
