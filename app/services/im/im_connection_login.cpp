/*
 * Signs the chat client in to the IM SDK, rebuilds the connection when a login hangs, and clears
 * away the old identity before a new sign-in. startLogin and hardReset share one running task
 * among their callers and pass the work to bounded, which limits the wait. That work fetches a
 * session, queues the SDK calls on m_sdkQueue and then adopts the session. Generation and attempt
 * numbers are checked again after waits, so overtaken work ends early. Failures go through
 * settleFailure, which picks between a retry and a final stop.
 */
#include "app/core/errors/api_exception.h"
#include "app/services/push/tim_push_cleanup.h"
#include "app/services/push/tim_push_client.h"
#include "framework/async/clock.h"
#include "framework/async/with_timeout.h"
#include "im_chat_client_provider.h"
#include "im_connection_controller.h"
#include "im_push_binding.h"

namespace orvat {

namespace {

using namespace std::chrono_literals;

// A cache that binds slowly costs a login at most this wait; bindReadCache then lets it go on
// without the cache.
constexpr auto kCacheBindWait = 2s;

// Stands in for queued SDK work when the controller is gone; the false result tells the waiting
// login or reset not to adopt its session.
QCoro::Task<bool> notRun()
{
    co_return false;
}

QCoro::Task<> nothingToRun()
{
    co_return;
}

// The other failure kinds end recovery through stopRecovery in settleFailure.
bool retryable(ImFailureKind kind)
{
    return kind == ImFailureKind::transient || kind == ImFailureKind::credentialExpired;
}

} // namespace

QCoro::Task<> ImConnectionController::recoverSession(bool mayUsePrefetched)
{
    return startLogin(true, m_generation, true, mayUsePrefetched);
}

// Waits out a running hard reset first, then joins a running login that is good enough, and
// otherwise starts its own. After waiting for someone else's work it calls itself again, because
// the tests above may have new answers by then.
QCoro::Task<> ImConnectionController::startLogin(bool force, qint64 generation, bool recovering,
                                                 bool mayUsePrefetched)
{
    const auto alive = lifetime();
    if (!current(generation) || !m_foreground)
        co_return;
    if (m_terminalError)
        throw *m_terminalError;
    if (m_hardReset && !m_hardReset->isDone()) {
        // Copied because the whenDone callback in hardReset empties m_hardReset while this
        // coroutine is still waiting.
        const SharedTask<void> reset = *m_hardReset;
        try {
            co_await reset;
        } catch (...) {
            // The reset's failure went to its own caller; the login below starts afresh.
        }
        if (!current(generation) || !m_foreground)
            co_return;
        // The reset may already have connected this generation, in which case a second login would
        // be wasted.
        if (state() == ImConnectionState::connected && m_connectedGeneration == generation &&
            !m_refreshNeeded)
            co_return;
        co_await startLogin(force, generation, recovering, mayUsePrefetched);
        co_return;
    }
    // Set before the login runs, so that profile and preference syncs hold off until a login or
    // reset clears it.
    if (force || recovering)
        m_refreshNeeded = true;
    if (loginInFlight()) {
        const LoginFlight flight = *m_login;
        const bool sameLogin =
            flight.generation == generation && flight.sessionEpoch == m_sessionEpoch;
        // An unforced call accepts whatever login is running for the same session epoch. A forced
        // one needs a forced flight that is at least as strict: if the flight may use a prefetched
        // session and this call may not, join is false and a new login follows; the other way
        // round, it joins.
        const bool join =
            sameLogin &&
            (!force || (flight.forced && (mayUsePrefetched || !flight.mayUsePrefetched)));
        if (join) {
            co_await flight.task;
            co_return;
        }
        try {
            co_await flight.task;
        } catch (...) {
            // That login's failure went to its own caller; this one starts afresh below.
        }
        if (current(generation))
            co_await startLogin(force, generation, recovering, mayUsePrefetched);
        co_return;
    }
    // A new number per attempt lets later steps tell this login from one that was given up.
    const qint64 attempt = ++m_attemptEpoch;
    const SharedTask<void> task(
        bounded(Bounded::login, login(generation, attempt, mayUsePrefetched, force, recovering),
                generation, attempt));
    m_login = LoginFlight{task, generation, m_sessionEpoch, force || recovering, mayUsePrefetched};
    task.whenDone(whileAlive([this, task] {
        // The slot is emptied only if it still holds this task, since a later login may have
        // replaced it.
        if (m_login && m_login->task == task)
            m_login.reset();
    }));
    co_await task;
}

// Limits the wait, not the work: on a timeout nothing here cancels the running task. It is the
// attempt number that keeps its late result from being adopted.
QCoro::Task<> ImConnectionController::bounded(Bounded step, QCoro::Task<> work, qint64 generation,
                                              qint64 attempt)
{
    const auto alive = lifetime();
    const SharedTask<void> running(std::move(work));
    bool timedOut = false;
    try {
        co_await withTimeout(running, m_waitTimeout, *m_clock);
    } catch (const TimeoutException &) {
        // The work can throw a TimeoutException of its own. If it has finished, the exception is
        // its result and is passed on as an ordinary failure.
        if (!running.isDone())
            timedOut = true;
        else
            throw;
    }
    if (!timedOut)
        co_return;
    const bool isLogin = step == Bounded::login;
    if (currentAttempt(generation, attempt)) {
        // Moves past the timed-out attempt's number before recovery begins, so a late finish no
        // longer counts as the latest attempt.
        ++m_attemptEpoch;
        // A hung login escalates to a hard reset, while a hung reset only schedules a retry, so
        // resets do not start one another in a loop.
        if (isLogin) {
            m_refreshNeeded = true;
            setState(ImConnectionState::reconnecting);
            logFailure(QStringLiteral("login_timeout"), 0);
            silentHardReset(generation);
        } else {
            logFailure(QStringLiteral("sdk_reset_timeout"), 0);
            setState(ImConnectionState::reconnecting);
            scheduleRetry();
        }
    }
    // Thrown for an overtaken attempt too, so whoever awaits the task learns that it did not
    // finish.
    throw ImWaitTimeout(isLogin ? "IM login" : "IM SDK reset");
}

// Turns a failed attempt into a state change plus the exception for the caller. A null result
// means the attempt was overtaken: nothing is logged or changed, and login and reset end quietly.
std::exception_ptr ImConnectionController::settleFailure(qint64 generation, qint64 attempt,
                                                         const AttemptFailure &how,
                                                         std::exception_ptr error)
{
    if (!currentAttempt(generation, attempt))
        return nullptr;
    // Stays empty for an exception of unknown type, which is therefore retried below.
    std::optional<ImClientException> failure;
    try {
        std::rethrow_exception(error);
    } catch (const ImClientException &e) {
        logFailure(how.clientPhase, e.code());
        failure = e;
    } catch (const ApiException &e) {
        logFailure(how.sessionPhase, e.code());
        failure = toImError(e);
    } catch (...) {
        logFailure(how.unknownPhase, 0);
    }
    if (failure && !retryable(failure->kind())) {
        stopRecovery(*failure);
    } else {
        setState(ImConnectionState::reconnecting);
        scheduleRetry();
    }
    // Callers get a typed error with readable text in place of the unknown exception. Its kind is
    // unknown for a login and transient for a reset.
    if (!failure)
        return std::make_exception_ptr(
            ImClientException(how.unknownText, std::nullopt, how.unknownKind));
    // An ApiException leaves as it came; its converted form served only to choose between retry
    // and stop.
    return error;
}

// The body of one login attempt, run under bounded. Waits for the old identity's clean-up, picks a
// session, signs in on the SDK queue, and only then changes the connection to connected.
QCoro::Task<> ImConnectionController::login(qint64 generation, qint64 attempt,
                                            bool mayUsePrefetched, bool force, bool recovering)
{
    const auto alive = lifetime();
    if (!currentAttempt(generation, attempt))
        co_return;
    // Compared after the SDK login to notice a session change that happened meanwhile.
    const qint64 sessionEpoch = m_sessionEpoch;
    setState(recovering ? ImConnectionState::reconnecting : ImConnectionState::connecting);
    auto stale = [&] { return !currentAttempt(generation, attempt) || !m_foreground; };
    std::exception_ptr error;
    try {
        const SharedTask<void> cleanup = m_identityCleanup;
        // A logout that is still pending after a failed clean-up is tried again by identityCleanup
        // inside loginOnSdk.
        if (cleanup.isValid()) {
            try {
                co_await cleanup;
            } catch (...) {
                // A failed clean-up of the old identity does not keep the new one from logging in.
            }
        }
        if (stale())
            co_return;
        if (force && !mayUsePrefetched && m_prefetch && !m_prefetch->isDone()) {
            const SharedTask<ImSession> running = *m_prefetch;
            try {
                co_await running;
            } catch (...) {
                // The prefetch is only awaited so it cannot overtake this forced login.
            }
            if (stale())
                co_return;
        }
        std::optional<ImSession> session;
        // Without force, createSession may answer from its cache, so the prefetched session is
        // left for a later forced login.
        if (force && mayUsePrefetched)
            session = takePrefetched();
        if (!session)
            session = co_await sessions()->createSession(force ? ImSessionRefresh::force
                                                               : ImSessionRefresh::allowCached);
        if (stale())
            co_return;
        // Must be set before the work is queued, because identityCleanup in loginOnSdk skips the
        // push clean-up while the flag is false.
        m_pushCleanupPending = true;
        const ImSession chosen = *session;
        // The queue may reach this lambda after the controller is destroyed, so the weak pointer
        // is tested before this is used.
        auto onSdk = [weak = weak_from_this(), this, generation, attempt, chosen, recovering] {
            return weak.expired() ? notRun() : loginOnSdk(generation, attempt, chosen, recovering);
        };
        QCoro::Task<bool> queued = m_sdkQueue.enqueue(std::move(onSdk));
        const bool done = co_await std::move(queued);
        if (!done || !currentAttempt(generation, attempt) || m_terminalError)
            co_return;
        adoptSession(chosen, generation);
        // The session epoch moved on during the login, so the SDK is signed in with a session that
        // is already out of date. It is adopted, but a retry is scheduled instead of reporting
        // connected.
        if (m_sessionEpoch != sessionEpoch) {
            m_refreshNeeded = true;
            setState(ImConnectionState::reconnecting);
            scheduleRetry();
            co_return;
        }
        // Cleared before preferenceSync, which together with ownProfileSync does nothing while a
        // refresh is needed or the state is not connected.
        m_refreshNeeded = false;
        m_retryAttempt = 0;
        cancelRetry();
        setState(ImConnectionState::connected);
        scheduleSessionTimers(chosen, generation);
        preferenceSync(generation, recovering ? ImPreferenceSyncTrigger::reauthentication
                                              : ImPreferenceSyncTrigger::login);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    static const AttemptFailure kLoginFailure{
        QStringLiteral("login"), QStringLiteral("session"), QStringLiteral("login_unknown"),
        QStringLiteral("连接聊天服务失败，请稍后重试"), ImFailureKind::unknown};
    if (const std::exception_ptr passOn = settleFailure(generation, attempt, kLoginFailure, error))
        std::rethrow_exception(passOn);
}

// Runs on the SDK queue and tests the attempt after each clean-up or bind wait, so an overtaken
// login stops before it signs in. False means that the SDK login was not made.
QCoro::Task<bool> ImConnectionController::loginOnSdk(qint64 generation, qint64 attempt,
                                                     ImSession session, bool recovering)
{
    const auto alive = lifetime();
    if (!currentAttempt(generation, attempt) || !m_foreground)
        co_return false;
    setPushBinding(std::nullopt);
    co_await identityCleanup(m_client, ref().read(timPushCleanupProvider),
                             ref().read(imNotificationPreferenceSynchronizerProvider));
    if (!currentAttempt(generation, attempt) || !m_foreground)
        co_return false;
    co_await bindReadCache(session);
    if (!currentAttempt(generation, attempt) || !m_foreground)
        co_return false;
    // Set before the call, so that a login failing halfway still makes requireLogout ask for a
    // logout.
    m_sdkSignedIn = true;
    // Reauthentication needs an adopted session; a recovery before the first successful login has
    // none and initializes instead.
    if (recovering && m_currentSession)
        co_await m_client->reauthenticate(session);
    else
        co_await m_client->initialize(session);
    co_return true;
}

// The cache is optional: none, one not ready, or a timeout lets the login continue. Other errors
// from bind pass out and fail the attempt.
QCoro::Task<> ImConnectionController::bindReadCache(ImSession session)
{
    const auto alive = lifetime();
    const std::shared_ptr<ChatReadCache> cache = ref().read(chatReadCacheProvider);
    if (!cache || !cache->isReadyToBind())
        co_return;
    try {
        co_await withTimeout(cache->bind(std::move(session)), kCacheBindWait, *m_clock);
    } catch (const TimeoutException &) {
    }
}

// Hands out the prefetched session at most once: the exchange empties the slot even when the
// session is then turned down as too old or as belonging to another app or user.
std::optional<ImSession> ImConnectionController::takePrefetched()
{
    std::optional<ImSession> prefetched = std::exchange(m_prefetchedSession, std::nullopt);
    if (!prefetched || !hasFreshLifetime(*prefetched, kPrefetchFreshness))
        return std::nullopt;
    if (m_currentSession && (prefetched->sdkAppId != m_currentSession->sdkAppId ||
                             prefetched->imUserId != m_currentSession->imUserId))
        return std::nullopt;
    return prefetched;
}

// Called by login and reset after the SDK has accepted the session. Dropping the prefetched one
// keeps a leftover from the previous session from being used later.
void ImConnectionController::adoptSession(const ImSession &session, qint64 generation)
{
    setPushBinding(session.sdkAppId);
    m_currentSession = session;
    m_prefetchedSession.reset();
    m_connectedGeneration = generation;
}

void ImConnectionController::setPushBinding(std::optional<qint64> sdkAppId)
{
    auto &binding = ref().read(imPushBindingProvider.notifier());
    // The counter makes each binding differ from the last, even for the same app id: counter 4
    // becomes 5, and a reader can tell that the binding was renewed.
    binding.setState(ImPushBinding{binding.state().counter + 1, sdkAppId});
}

// --- Hard reset ---

void ImConnectionController::silentHardReset(qint64 generation)
{
    runDetached(hardReset(generation), "im.recovery.reset");
}

// Callers arriving during a reset wait for that one and share its outcome, including its
// exception.
QCoro::Task<> ImConnectionController::hardReset(qint64 generation)
{
    const auto alive = lifetime();
    if (!current(generation) || !m_foreground)
        co_return;
    if (m_terminalError)
        throw *m_terminalError;
    if (m_hardReset && !m_hardReset->isDone()) {
        const SharedTask<void> running = *m_hardReset;
        co_await running;
        co_return;
    }
    // Gives the reset a higher number than any login still running, whose later checks then see
    // that it was overtaken.
    const qint64 attempt = ++m_attemptEpoch;
    const SharedTask<void> task(
        bounded(Bounded::reset, reset(generation, attempt), generation, attempt));
    m_hardReset = task;
    task.whenDone(whileAlive([this, task] {
        if (m_hardReset == task)
            m_hardReset.reset();
    }));
    co_await task;
}

// The body of one reset attempt. It fetches the new session before it touches the push binding, so
// a failed fetch leaves the binding as it was.
QCoro::Task<> ImConnectionController::reset(qint64 generation, qint64 attempt)
{
    const auto alive = lifetime();
    if (!currentAttempt(generation, attempt))
        co_return;
    m_refreshNeeded = true;
    setState(ImConnectionState::reconnecting);
    auto stale = [&] { return !currentAttempt(generation, attempt) || !m_foreground; };
    std::exception_ptr error;
    try {
        const ImSession session = co_await sessions()->createSession(ImSessionRefresh::force);
        if (stale())
            co_return;
        setPushBinding(std::nullopt);
        m_pushCleanupPending = true;
        auto onSdk = [weak = weak_from_this(), this, generation, attempt, session] {
            return weak.expired() ? notRun() : resetOnSdk(generation, attempt, session);
        };
        QCoro::Task<bool> queued = m_sdkQueue.enqueue(std::move(onSdk));
        const bool done = co_await std::move(queued);
        if (!done || stale())
            co_return;
        adoptSession(session, generation);
        m_refreshNeeded = false;
        // Clears the count of unknown SDK answers kept by transportInspection, so the next reset
        // again needs a full run of them.
        m_transportFailures = 0;
        m_retryAttempt = 0;
        cancelRetry();
        setState(ImConnectionState::connected);
        scheduleSessionTimers(session, generation);
        preferenceSync(generation, ImPreferenceSyncTrigger::sdkReset);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    static const AttemptFailure kResetFailure{
        QStringLiteral("sdk_reset"), QStringLiteral("sdk_reset_session"),
        QStringLiteral("sdk_reset_unknown"), QStringLiteral("聊天服务恢复失败，请稍后重试"),
        ImFailureKind::transient};
    if (const std::exception_ptr passOn = settleFailure(generation, attempt, kResetFailure, error))
        std::rethrow_exception(passOn);
}

QCoro::Task<bool> ImConnectionController::resetOnSdk(qint64 generation, qint64 attempt,
                                                     ImSession session)
{
    const auto alive = lifetime();
    if (!currentAttempt(generation, attempt))
        co_return false;
    co_await identityCleanup(m_client, ref().read(timPushCleanupProvider),
                             ref().read(imNotificationPreferenceSynchronizerProvider));
    if (!currentAttempt(generation, attempt))
        co_return false;
    co_await bindReadCache(session);
    if (!currentAttempt(generation, attempt) || !m_foreground)
        co_return false;
    m_sdkSignedIn = true;
    co_await m_client->resetAndLogin(session);
    co_return true;
}

// --- The IM identity ---

SharedTask<void> ImConnectionController::queueIdentityCleanup()
{
    // Read now and not when the queue gets there, so the clean-up acts on the client that was in
    // use when it was requested.
    auto client = m_client;
    auto push = ref().read(timPushCleanupProvider);
    auto preferences = ref().read(imNotificationPreferenceSynchronizerProvider);
    return SharedTask<void>(
        m_sdkQueue.enqueue([weak = weak_from_this(), this, client, push, preferences] {
            return weak.expired() ? nothingToRun() : identityCleanup(client, push, preferences);
        }));
}

// Clears the old identity in a fixed order: preference writes settle, push is cleaned, then the
// client logs out. Each pending flag falls only after its step succeeds, so a later call repeats
// what is left.
QCoro::Task<>
ImConnectionController::identityCleanup(std::shared_ptr<ImChatClient> client,
                                        std::shared_ptr<TimPushCleanup> push,
                                        std::shared_ptr<ImNotificationPreferenceSync> preferences)
{
    const auto alive = lifetime();
    if (!m_logoutPending && !m_pushCleanupPending)
        co_return;
    co_await preferences->whenSdkWritesSettled();
    if (m_pushCleanupPending) {
        std::optional<TimPushCleanupDeferred> deferred;
        try {
            co_await push->clean();
        } catch (const TimPushCleanupDeferred &error) {
            deferred = error;
        }
        // A deferred clean-up is logged and keeps its flag, but does not block the logout or the
        // login that follows.
        if (deferred) {
            m_logger.log(
                QStringLiteral("im.recovery"),
                QStringLiteral("phase=push_cleanup result=deferred_no_local_identity code=") +
                    (deferred->code() ? QString::number(*deferred->code())
                                      : QStringLiteral("null")));
        } else {
            m_pushCleanupPending = false;
        }
    }
    if (m_logoutPending) {
        bool failed = false;
        try {
            co_await client->logout();
        } catch (...) {
            failed = true;
        }
        // The transient kind is retryable, so settleFailure schedules another attempt, which finds
        // m_logoutPending still set and tries the logout again before signing in.
        if (failed)
            throw ImClientException(QStringLiteral("旧聊天身份尚未退出，请稍后重试"), std::nullopt,
                                    ImFailureKind::transient);
        m_logoutPending = false;
        m_sdkSignedIn = false;
    }
}

void ImConnectionController::requireLogout()
{
    // With no sign-in started there is nothing to log out of, and a pending logout would only hold
    // up the next login.
    if (m_sdkSignedIn)
        m_logoutPending = true;
}

} // namespace orvat
