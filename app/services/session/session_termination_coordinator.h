#pragma once

#include "app/session/session_state.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"
#include "session_termination_state.h"

#include <chrono>
#include <coroutine>
#include <optional>
#include <utility>

namespace orvat {

class AccountStateRegistry;
class Clock;

// The one way out of a signed-in session. It raises the termination barrier,
// clears the stored session, asks the service to end the session, cleans up
// push, notifications, the account's caches, the in-memory session, the
// account's state holders and the IM connection, and reports what worked.
// Every step is bounded in time, so a sign-out always ends, also offline;
// a failed step only shapes the result.
class SessionTerminationCoordinator : public Notifier<SessionTerminationState>
{
public:
    // Runs one sign-out. While one runs, a call joins it (its own arguments
    // are ignored). `clearImmediately`: sign out in memory at once, so screens
    // leave the signed-in pages while the clean-up runs. `serverAlreadyConfirmed`:
    // the service has ended the session already; nothing is sent.
    QCoro::Task<SessionTerminationResult> terminate(bool clearImmediately = false,
                                                    bool serverAlreadyConfirmed = false);

    // Drops the last result once the login page has shown it.
    void consumeLastResult();

    // The limit of the server sign-out.
    static constexpr std::chrono::milliseconds kServerSignOutWait{10'000};

protected:
    SessionTerminationState build() override { return {}; }

private:
    struct Run
    {
        Ref ref;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<AccountStateRegistry> registry;
        SharedTask<> storedClearing;
        bool serverAlreadyConfirmed = false;
        SessionState ending;
    };

    // Holds a coroutine at its start until open() is called.
    class StartGate
    {
    public:
        struct Awaiter
        {
            std::shared_ptr<StartGate> gate;
            bool await_ready() const { return gate->m_open; }
            void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting = waiting; }
            void await_resume() const {}
        };
        void open()
        {
            m_open = true;
            if (m_waiting)
                std::exchange(m_waiting, {}).resume();
        }

    private:
        bool m_open = false;
        std::coroutine_handle<> m_waiting;
    };

    static QCoro::Task<SessionTerminationResult> runWhenOpen(std::shared_ptr<StartGate> gate,
                                                             SessionTerminationCoordinator *self,
                                                             NotifierLifetime alive, quint64 runId,
                                                             Run run);
    static QCoro::Task<SessionTerminationResult> runAndFinish(SessionTerminationCoordinator *self,
                                                              NotifierLifetime alive, quint64 runId,
                                                              Run run);
    static QCoro::Task<SessionTerminationResult> cleanUp(Run run);
    static QCoro::Task<bool> clearPersistedBusinessCaches(Run run, std::optional<qint64> accountId);
    void finish(quint64 runId, const std::optional<SessionTerminationResult> &result);

    SharedTask<SessionTerminationResult> m_running;
    quint64 m_runCounter = 0;
    quint64 m_currentRun = 0; // 0 while idle
};

inline const NotifierProvider<SessionTerminationCoordinator> sessionTerminationCoordinatorProvider;

} // namespace orvat
