#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <optional>

namespace orvat {

struct SessionState;

// Where the push registration stands. This desktop offers no push
// registration, so it is always `unsupported`; a platform that registers adds
// its own statuses.
enum class TimPushLifecycleStatus { unsupported };

struct TimPushLifecycleState
{
    TimPushLifecycleStatus status = TimPushLifecycleStatus::unsupported;

    friend bool operator==(const TimPushLifecycleState &, const TimPushLifecycleState &) = default;
};

// The session the registration would belong to: the trimmed user id and the
// authentication generation of a signed-in session past onboarding.
struct TimPushSessionKey
{
    QString userId;
    qint64 generation = 0;

    friend bool operator==(const TimPushSessionKey &, const TimPushSessionKey &) = default;
};
// None while signed out, at "complete_profile" or without a user id.
std::optional<TimPushSessionKey> timPushSessionKeyOf(const SessionState &session);

// The attempts a reconcile may spend on one signed-in session.
struct TimPushRetryBudget
{
    TimPushSessionKey sessionKey;
    quint64 generation = 0; // a new number each time it is renewed
    int attempts = 0;

    friend bool operator==(const TimPushRetryBudget &, const TimPushRetryBudget &) = default;
};

// The attempts a reconcile may spend while no session key exists.
struct TimPushUnauthenticatedBudget
{
    qint64 authenticationGeneration = 0;
    quint64 generation = 0;
    int attempts = 0;

    friend bool operator==(const TimPushUnauthenticatedBudget &,
                           const TimPushUnauthenticatedBudget &) = default;
};

// Keeps the push registration in step with the session through a serial
// reconcile loop: every request raises `requested`, one drain at a time runs
// steps until `completed` caught up, and requests made during a step fold
// into one more step after it. Steps never overlap. On this desktop a step
// waits for the client and registers nothing.
class TimPushLifecycleController : public Notifier<TimPushLifecycleState>
{
public:
    // Renews the budget that fits the current session, then asks for a reconcile.
    void retry();

    quint64 requestedCount() const { return m_requested; }
    quint64 completedCount() const { return m_completed; }
    bool isReconciling() const { return m_runningDrain != 0; }
    const std::optional<TimPushRetryBudget> &retryBudget() const { return m_retryBudget; }
    const std::optional<TimPushUnauthenticatedBudget> &unauthenticatedBudget() const
    {
        return m_unauthenticatedBudget;
    }

protected:
    TimPushLifecycleState build() override;

private:
    void scheduleReconcile();
    void startDrain();
    void drainEnded(quint64 drain);
    static QCoro::Task<> drain(TimPushLifecycleController *self, NotifierLifetime alive);
    QCoro::Task<> reconcileStep() const;

    quint64 m_requested = 0;
    quint64 m_completed = 0;
    quint64 m_runningDrain = 0; // 0 when idle
    quint64 m_drains = 0;
    quint64 m_budgetGenerations = 0;
    std::optional<TimPushRetryBudget> m_retryBudget;
    std::optional<TimPushUnauthenticatedBudget> m_unauthenticatedBudget;
};

// Rebuilt with the push client; lives while watched (the push bootstrap).
inline const NotifierProvider<TimPushLifecycleController> timPushLifecycleProvider;

} // namespace orvat
