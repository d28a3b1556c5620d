/*
 * Runs a sign-out as one shared task. terminate() gathers the ending session and what the steps
 * need into a Run, stores the task, then opens a gate so the steps begin only once the task can be
 * joined. cleanUp() takes the steps one after another; bounded() turns each wait into an Outcome,
 * so a slow or failing step marks the result and the next still runs. finish() ends the
 * termination in the session store, returns the coordinator to idle and publishes the result.
 */
#include "session_termination_coordinator.h"

#include "app/api/mine/mine_repository_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "framework/async/with_timeout.h"
#include "session_account_id.h"
#include "session_cleanup_wait.h"

#include <vector>

namespace orvat {

namespace {

enum class Outcome { completed, failed, timedOut };

// Waits for `work` at most `limit`. A step that times out is not cancelled: it
// may still finish while the sign-out goes on.
QCoro::Task<Outcome> bounded(QCoro::Task<> work, std::chrono::milliseconds limit,
                             std::shared_ptr<Clock> clock)
{
    Outcome outcome = Outcome::completed;
    try {
        // The frame holds its own share of the clock, so this reference stays good for the whole
        // wait.
        co_await withTimeout(std::move(work), limit, *clock);
    } catch (const TimeoutException &) {
        outcome = Outcome::timedOut;
    } catch (...) {
        outcome = Outcome::failed;
    }
    co_return outcome;
}

SessionCleanupStatus statusOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::completed:
        return SessionCleanupStatus::confirmed;
    case Outcome::timedOut:
        return SessionCleanupStatus::unknown;
    case Outcome::failed:
        break;
    }
    return SessionCleanupStatus::failed;
}

// The tasks are already running, so awaiting them in turn costs no parallelism. A failure does not
// end the loop: the rest are still awaited, and the first failure in vector order is rethrown at
// the end.
QCoro::Task<> allOf(std::vector<QCoro::Task<>> started)
{
    std::exception_ptr firstFailure;
    for (QCoro::Task<> &task : started) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

QCoro::Task<> signOutAtServer(Ref ref)
{
    // The local share keeps the repository alive until the request has ended.
    const std::shared_ptr<MineRepository> repository = ref.read(mineRepositoryProvider);
    co_await repository->logout();
}

QCoro::Task<> clearStoredSession(Ref ref)
{
    co_await ref.read(sessionStoreProvider.notifier()).clearAndWait();
}

std::chrono::milliseconds cleanupWait(const Ref &ref)
{
    return ref.read(sessionCleanupWaitProvider);
}

} // namespace

QCoro::Task<SessionTerminationResult>
SessionTerminationCoordinator::terminate(bool clearImmediately, bool serverAlreadyConfirmed)
{
    if (m_currentRun != 0)
        return m_running.result();

    Run run;
    // The run carries its own copies, so cleanUp() never touches the notifier and can go on after
    // it is gone.
    run.ref = ref();
    run.clock = ref().read(clockProvider);
    run.registry = ref().read(accountStateRegistryProvider);
    run.serverAlreadyConfirmed = serverAlreadyConfirmed;

    setState(SessionTerminationState{.inProgress = true});
    SessionStore &store = ref().read(sessionStoreProvider.notifier());
    // Taken before anything is cleared: the caches to clear are this session's.
    run.ending = ref().read(sessionStoreProvider);
    run.storedClearing = SharedTask<>(store.beginTermination());
    if (clearImmediately)
        store.clear();

    // The first id is 1, since 0 stands for idle.
    const quint64 runId = ++m_runCounter;
    m_currentRun = runId;
    // The run is held before it starts, so a sign-out asked for by one of its
    // own steps joins it instead of starting another.
    auto gate = std::make_shared<StartGate>();
    m_running = SharedTask<SessionTerminationResult>(
        runWhenOpen(gate, this, lifetime(), runId, std::move(run)));
    // Copied before the gate opens: if no step has to wait, the whole run ends inside open(), and
    // finish() has emptied m_running by the time it returns.
    const SharedTask<SessionTerminationResult> running = m_running;
    gate->open();
    return running.result();
}

void SessionTerminationCoordinator::consumeLastResult()
{
    // Does nothing without a result, so listeners get no needless state change; a run in progress
    // stays marked as such.
    if (state().lastResult)
        setState(SessionTerminationState{.inProgress = state().inProgress});
}

QCoro::Task<SessionTerminationResult>
SessionTerminationCoordinator::runWhenOpen(std::shared_ptr<StartGate> gate,
                                           SessionTerminationCoordinator *self,
                                           NotifierLifetime alive, quint64 runId, Run run)
{
    StartGate::Awaiter opened{gate};
    co_await opened;
    co_return co_await runAndFinish(self, alive, runId, std::move(run));
}

QCoro::Task<SessionTerminationResult>
SessionTerminationCoordinator::runAndFinish(SessionTerminationCoordinator *self,
                                            NotifierLifetime alive, quint64 runId, Run run)
{
    // Stays empty when cleanUp() throws. finish() still runs then, so the coordinator is idle
    // again before the failure reaches those who wait.
    std::optional<SessionTerminationResult> result;
    std::exception_ptr failure;
    try {
        result = co_await cleanUp(std::move(run));
    } catch (...) {
        failure = std::current_exception();
    }
    // The notifier may have gone during the waits, so self is used only while the lifetime token
    // holds.
    if (alive)
        self->finish(runId, result);
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}

void SessionTerminationCoordinator::finish(quint64 runId,
                                           const std::optional<SessionTerminationResult> &result)
{
    ref().read(sessionStoreProvider.notifier()).finishTermination();
    if (m_currentRun != runId)
        return;
    // Back to idle before the state is published, so a listener that signs out again on this
    // change starts a new run instead of joining the ended one.
    m_currentRun = 0;
    m_running = {};
    setState(result ? SessionTerminationState{.lastResult = result} : SessionTerminationState{});
}

// The limits add up, as the steps run in sequence: with a local wait of 30 s, seven local waits
// and the 10 s server wait come to at most 220 s.
QCoro::Task<SessionTerminationResult> SessionTerminationCoordinator::cleanUp(Run run)
{
    SessionTerminationResult result;
    const std::optional<qint64> accountId = endingAccountId(run.ending);

    // This clearing began in terminate() and is only awaited here; a failure or timeout is logged
    // and the sign-out goes on.
    const Outcome stored =
        co_await bounded(run.storedClearing.result(), cleanupWait(run.ref), run.clock);
    if (stored != Outcome::completed)
        run.ref.read(loggerProvider)
            .log(QStringLiteral("auth.recovery"),
                 QStringLiteral("termination_store_clear_unconfirmed outcome=%1")
                     .arg(stored == Outcome::timedOut ? QStringLiteral("timeout")
                                                      : QStringLiteral("failed")));

    const bool firstCachesCleared = co_await clearPersistedBusinessCaches(run, accountId);

    if (run.serverAlreadyConfirmed) {
        result.serverConfirmed = true;
    } else {
        const Outcome server =
            co_await bounded(signOutAtServer(run.ref), kServerSignOutWait, run.clock);
        // A timeout counts as unconfirmed, just like a failure, even if the request still gets
        // through later.
        result.serverConfirmed = server == Outcome::completed;
    }

    result.pushCleanup = statusOf(
        co_await bounded(run.registry->cleanPush(run.ref), cleanupWait(run.ref), run.clock));
    result.notificationCleanup = statusOf(co_await bounded(
        run.registry->cleanNotifications(run.ref), cleanupWait(run.ref), run.clock));

    const Outcome session =
        co_await bounded(clearStoredSession(run.ref), cleanupWait(run.ref), run.clock);
    result.sessionCleared = session == Outcome::completed;

    // Comes after the session step, so that holders rebuilt from here on do not start from the
    // ending session.
    run.registry->invalidateAccountState(run.ref);

    const Outcome im =
        co_await bounded(run.registry->disconnectIm(run.ref), cleanupWait(run.ref), run.clock);
    result.imDisconnected = im == Outcome::completed;

    // The second pass removes what the state holders or the IM connection may have written since
    // the first. Both passes must succeed for cachesCleared to be true.
    const bool secondCachesCleared = co_await clearPersistedBusinessCaches(run, accountId);
    result.cachesCleared = firstCachesCleared && secondCachesCleared;
    co_return result;
}

QCoro::Task<bool>
SessionTerminationCoordinator::clearPersistedBusinessCaches(Run run,
                                                            std::optional<qint64> accountId)
{
    // Without a numeric account there is no key to clear by, so both passes report false and the
    // result says the caches were not cleared.
    if (!accountId)
        co_return false;
    const std::chrono::milliseconds wait = cleanupWait(run.ref);
    std::vector<QCoro::Task<>> started = run.registry->startCacheClearings(run.ref, *accountId);
    // One limit covers the whole batch: at 30 s, all the clearings together get 30 s, not 30 s
    // each.
    const Outcome outcome = co_await bounded(allOf(std::move(started)), wait, run.clock);
    co_return outcome == Outcome::completed;
}

} // namespace orvat
