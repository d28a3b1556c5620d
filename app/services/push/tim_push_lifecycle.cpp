/*
 * Runs reconcile steps one after another, tracking requests by count and not in a queue. retry()
 * renews a budget and raises m_requested. A drain then awaits steps until m_completed has caught
 * up, and drainEnded() starts another if a request came too late for it. The controller may be
 * disposed during an await, so the drain checks its lifetime token before it touches members
 * again.
 */
#include "tim_push_lifecycle.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/logging/exception_log_text.h"
#include "tim_push_client_provider.h"

namespace orvat {

namespace {

QCoro::Task<> readyOf(std::shared_ptr<TimPushClient> client)
{
    co_await client->ready();
}

} // namespace

std::optional<TimPushSessionKey> timPushSessionKeyOf(const SessionState &session)
{
    if (!session.isAuthenticated() || session.nextStep == QStringLiteral("complete_profile"))
        return std::nullopt;
    // An id made only of spaces counts as no id.
    const QString userId = session.userId.value_or(QString()).trimmed();
    if (userId.isEmpty())
        return std::nullopt;
    return TimPushSessionKey{userId, session.generation};
}

TimPushLifecycleState TimPushLifecycleController::build()
{
    ref().watch(timPushClientProvider);
    return TimPushLifecycleState{};
}

void TimPushLifecycleController::retry()
{
    if (isDisposed())
        return;
    const SessionState session = ref().read(sessionStoreProvider);
    // Both kinds of budget draw on this one counter, so a renewal gets a number neither has had
    // before. The budget that does not fit the session is left as it was.
    const quint64 generation = ++m_budgetGenerations;
    if (const std::optional<TimPushSessionKey> key = timPushSessionKeyOf(session))
        m_retryBudget = TimPushRetryBudget{*key, generation, 0};
    else
        m_unauthenticatedBudget = TimPushUnauthenticatedBudget{session.generation, generation, 0};
    scheduleReconcile();
}

void TimPushLifecycleController::scheduleReconcile()
{
    if (isDisposed())
        return;
    ++m_requested;
    if (isReconciling())
        return; // the running drain sees the higher count
    startDrain();
}

void TimPushLifecycleController::startDrain()
{
    // Marked running before the drain starts: a step that ends at once runs
    // inside this call.
    const quint64 id = ++m_drains;
    m_runningDrain = id;
    const SharedTask<void> running(drain(this, lifetime()));
    const std::weak_ptr<detail::NotifierBase> weak = weak_from_this();
    // The weak pointer must lock before `this` is used, because the callback can run after the
    // controller is gone.
    running.whenDone([weak, this, id] {
        if (const auto alive = weak.lock())
            drainEnded(id);
    });
}

void TimPushLifecycleController::drainEnded(quint64 drain)
{
    // Only the drain marked as running may clear the mark, so a stale report cannot make a newer
    // drain look idle.
    if (m_runningDrain != drain)
        return;
    m_runningDrain = 0;
    // Only a disposal ends a drain early, and then nothing is scheduled.
    if (!isDisposed() && m_completed < m_requested)
        startDrain();
}

QCoro::Task<> TimPushLifecycleController::drain(TimPushLifecycleController *self,
                                                NotifierLifetime alive)
{
    while (alive && self->m_completed < self->m_requested) {
        // Taken before the step, so that requests made during it stay open. If m_requested is 1
        // here and two requests raise it to 3, this step completes 1 and a single further step
        // covers 3.
        const quint64 covered = self->m_requested;
        try {
            co_await self->reconcileStep();
        } catch (...) {
            if (alive)
                self->ref()
                    .read(loggerProvider)
                    .log(QStringLiteral("push.lifecycle"),
                         QStringLiteral("reconcile_failed error=") +
                             exceptionLogText(std::current_exception()));
        }
        if (!alive)
            co_return;
        // Reached after a failed step too: the failure is logged and its requests count as done,
        // so the loop does not repeat it until a new request comes.
        self->m_completed = covered;
    }
}

QCoro::Task<> TimPushLifecycleController::reconcileStep() const
{
    // Nothing to register on this desktop: the state stays `unsupported`.
    return readyOf(ref().read(timPushClientProvider));
}

} // namespace orvat
