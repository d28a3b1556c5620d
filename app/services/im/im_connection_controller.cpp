/*
 * Decides when the IM client logs in, waits or gives up. build() hooks the controller to the
 * session, the barrier, the current user, the client's streams and the app lifecycle; those
 * callbacks either make running work stale by raising a counter, or start a login or recovery.
 * ensureConnected() bounds ensureReady(), which joins a running login, refreshes an expired
 * session, waits for the transport or logs in. State shared between the coroutines can change at a
 * co_await, so a captured generation is checked again before the code goes on.
 */
#include "im_connection_controller.h"

#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"
#include "app/stores/auth/session_kicked_out_notice.h"
#include "engine/app_lifecycle.h"
#include "framework/async/with_timeout.h"
#include "im_account_key.h"
#include "im_chat_client_provider.h"
#include "im_session_repository_provider.h"

#include <QCoreApplication>

namespace orvat {

namespace {

// On this desktop a window that is shown counts as foreground at start, with
// or without the focus: an autostarted client, or one whose window opened
// behind another, connects as a focused one does. Only a minimised or hidden
// window waits for its return.
bool isForegroundAtStart(const AppLifecycle *lifecycle)
{
    if (!lifecycle)
        return true;
    switch (lifecycle->state()) {
    case AppLifecycleState::Detached:
    case AppLifecycleState::Resumed:
    case AppLifecycleState::Inactive:
        return true;
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Paused:
        return false;
    }
    return true;
}

} // namespace

ImClientException ImConnectionController::toImError(const ApiException &error)
{
    const bool rejected = error.type() == ApiExceptionType::unauthorized || error.code() == 40302;
    return ImClientException(error.message(), std::nullopt,
                             rejected ? ImFailureKind::accountRejected : ImFailureKind::transient);
}

ImConnectionController::ImConnectionController() = default;

ImConnectionController::~ImConnectionController() = default;

// --- Conditions ---

bool ImConnectionController::canConnect(const SessionState &state) const
{
    // The barrier counts even while the session still says authenticated, and an account that has
    // yet to complete its profile stays offline despite being signed in.
    return !ref().read(sessionTerminationBarrierProvider) && state.isAuthenticated() &&
           state.nextStep != QStringLiteral("complete_profile");
}

bool ImConnectionController::current(qint64 generation) const
{
    // isDisposed() comes first so that ref() is not used after disposal. A raised barrier makes
    // this false without a change of generation.
    return !isDisposed() && generation == m_generation &&
           canConnect(ref().read(sessionStoreProvider));
}

bool ImConnectionController::currentAttempt(qint64 generation, qint64 attempt) const
{
    return current(generation) && attempt == m_attemptEpoch;
}

// The order picks the message: a changed session hides a terminal error, and that hides the
// background notice. The stored terminal error is thrown again with its own code and kind.
void ImConnectionController::checkAvailable(qint64 generation) const
{
    if (!current(generation))
        throw ImClientException(QStringLiteral("登录会话已变更，请重新进入聊天"));
    if (m_terminalError)
        throw *m_terminalError;
    if (!m_foreground)
        throw ImClientException(QStringLiteral("请回到前台后重试"));
}

// A session without an expiry time counts as not fresh. The comparison is strict: with a margin of
// 5 minutes at 12:00, an expiry at 12:05 fails and one at 12:06 passes.
bool ImConnectionController::hasFreshLifetime(const ImSession &session,
                                              std::chrono::milliseconds margin) const
{
    return session.isUsable() && session.expiresAt &&
           m_clock->nowUtc().addMSecs(margin.count()) < *session.expiresAt;
}

bool ImConnectionController::loginInFlight() const
{
    return m_login && !m_login->task.isDone();
}

std::shared_ptr<ImSessionRepository> ImConnectionController::sessions() const
{
    return ref().read(imSessionRepositoryProvider);
}

// --- Wiring ---

ImConnectionState ImConnectionController::build()
{
    teardown();
    m_clock = ref().read(clockProvider);
    m_logger = ref().read(loggerProvider);
    m_waitTimeout = ref().read(imConnectionWaitTimeoutProvider);
    m_client = ref().watch(imChatClientProvider);

    ref().listen(sessionTerminationBarrierProvider, [this](const bool *previous, const bool &next) {
        if (next && !(previous && *previous))
            onBarrierRaised();
    });
    ref().listen(ovCurrentUserProvider,
                 [this](const std::optional<OVUser> *, const std::optional<OVUser> &) {
                     m_profileRetryTimer.cancel();
                     ownProfileSync();
                 });
    ref().listen(sessionStoreProvider,
                 [this](const SessionState *previous, const SessionState &next) {
                     onSessionChanged(previous, next);
                 });
    m_stateSubscription = m_client->connectionStates().listen(
        [this](const ImConnectionState &state) { onClientState(state); });
    m_eventSubscription =
        m_client->events().listen([this](const ImEvent &event) { onClientEvent(event); });

    AppLifecycle *lifecycle = ref().read(appLifecycleProvider);
    m_foreground = isForegroundAtStart(lifecycle);
    if (lifecycle) {
        // This object is the connection's context: resetting it in teardown() disconnects the
        // lambda, which holds a bare this.
        m_lifecycleContext = std::make_unique<QObject>();
        QObject::connect(lifecycle, &AppLifecycle::stateChanged, m_lifecycleContext.get(),
                         [this](AppLifecycleState state) { onLifecycle(state); });
    }
    ref().onDispose([this] {
        m_profileRetryTimer.cancel();
        ++m_generation;
        teardown();
    });

    // Both calls are posted so that they run after build() has returned its initial state; the
    // login changes that state and the other call writes to a different provider.
    const bool foreground = m_foreground;
    postMicrotask([this, foreground] { setPreferenceForeground(foreground); });
    if (canConnect(ref().read(sessionStoreProvider)))
        postMicrotask([this] { silentEnsureConnected(); });
    return ImConnectionState::idle;
}

void ImConnectionController::teardown()
{
    m_stateSubscription.cancel();
    m_eventSubscription.cancel();
    m_lifecycleContext.reset();
    cancelSessionTimers();
    cancelRetry();
}

void ImConnectionController::postMicrotask(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), whileAlive(std::move(work)),
                              Qt::QueuedConnection);
}

void ImConnectionController::setPreferenceForeground(bool foreground)
{
    if (!isDisposed())
        ref().read(imNotificationPreferenceForegroundProvider.notifier()).setState(foreground);
}

void ImConnectionController::onLifecycle(AppLifecycleState state)
{
    if (isDisposed())
        return;
    // Inactive and Detached are passed over: a window that merely loses the focus neither pauses
    // nor recovers.
    if (state == AppLifecycleState::Resumed)
        runDetached(recoverOnForeground(), "im.recovery.foreground");
    else if (state == AppLifecycleState::Hidden || state == AppLifecycleState::Paused)
        pause();
}

void ImConnectionController::pause()
{
    // Session and counters stay as they are, so recoverOnForeground() can go on with the same
    // login. Until then checkAvailable() turns callers of ensureConnected() away.
    m_foreground = false;
    setPreferenceForeground(false);
    m_profileRetryTimer.cancel();
    cancelRetry();
    cancelSessionTimers();
}

void ImConnectionController::onBarrierRaised()
{
    // Raising the attempt epoch is enough to make a running login or reset stale; the generation
    // can stay, as current() reads the barrier itself. The logout and the push clean-up are only
    // marked as due here.
    ++m_attemptEpoch;
    requireLogout();
    m_pushCleanupPending = true;
    cancelRetry();
    cancelSessionTimers();
    m_profileRetryTimer.cancel();
    setState(ImConnectionState::disconnected);
}

void ImConnectionController::onSessionChanged(const SessionState *previous,
                                              const SessionState &next)
{
    // canConnect() reads the barrier as it stands now, for both states. Same account and
    // generation, connectable before and after: nothing happens. Same account and generation, but
    // the step leaves complete_profile: couldConnect is false and canNow true, so the state is
    // reset and a connection started.
    const bool couldConnect = previous && canConnect(*previous);
    const bool canNow = canConnect(next);
    const bool changed = !previous || imAccountKey(*previous) != imAccountKey(next) ||
                         previous->generation != next.generation;
    if (changed || couldConnect != canNow) {
        // Cleared by the next signed-in session rather than by the sign-out, so the kick-out
        // notice outlives a sign-out that follows it.
        if (next.isAuthenticated() && changed) {
            ref().read(sessionKickedOutNoticeProvider.notifier()).setState(std::nullopt);
            ref().read(sessionKickedOutStopProvider.notifier()).setState(std::nullopt);
        }
        resetForSession();
    }
    if (canNow && (changed || !couldConnect))
        silentEnsureConnected();
}

void ImConnectionController::resetForSession()
{
    ++m_generation;
    m_retryAttempt = 0;
    m_lastPushedProfile.reset();
    m_profileRetryTimer.cancel();
    ++m_attemptEpoch;
    m_connectedGeneration = -1;
    m_currentSession.reset();
    m_prefetchedSession.reset();
    m_terminalError.reset();
    m_kickOutRecoveredAt.reset();
    m_refreshNeeded = false;
    requireLogout();
    m_pushCleanupPending = true;
    cancelSessionTimers();
    cancelRetry();
    setState(ImConnectionState::disconnected);
    m_identityCleanup = queueIdentityCleanup();
}

void ImConnectionController::onClientState(ImConnectionState state)
{
    if (!current(m_generation) || m_terminalError)
        return;
    switch (state) {
    case ImConnectionState::connected:
        // The client can report connected while a login is unfinished or a refresh is due; taking
        // that as connected would let ensureReady() return too early.
        if (m_connectedGeneration == m_generation && !loginInFlight() && !m_refreshNeeded) {
            m_retryAttempt = 0;
            cancelRetry();
            setState(ImConnectionState::connected);
            ownProfileSync();
            preferenceSync(m_generation, ImPreferenceSyncTrigger::connected);
        }
        return;
    case ImConnectionState::connecting:
        setState(m_connectedGeneration == m_generation ? ImConnectionState::reconnecting
                                                       : ImConnectionState::connecting);
        return;
    case ImConnectionState::failed:
        setState(m_currentSession ? ImConnectionState::reconnecting : ImConnectionState::failed);
        return;
    default:
        setState(state);
    }
}

void ImConnectionController::onClientEvent(const ImEvent &event)
{
    if (!current(m_generation) || m_terminalError)
        return;
    if (std::holds_alternative<ImSessionExpired>(event)) {
        ++m_sessionEpoch;
        m_refreshNeeded = true;
        setState(ImConnectionState::reconnecting);
        // Passing true permits the prefetched session, so an expiry may need no new request. The
        // kick-out and the expired credential below pass false.
        silentRecovery(true);
    } else if (std::holds_alternative<ImSessionKickedOut>(event)) {
        onKickedOut();
    } else if (const auto *failed = std::get_if<ImConnectionFailed>(&event)) {
        switch (failed->kind) {
        case ImFailureKind::configuration:
        case ImFailureKind::accountRejected:
            stopRecovery(
                ImClientException(QStringLiteral("聊天服务暂不可用"), failed->code, failed->kind));
            break;
        case ImFailureKind::credentialExpired:
            ++m_sessionEpoch;
            m_refreshNeeded = true;
            setState(ImConnectionState::reconnecting);
            silentRecovery(false);
            break;
        default:
            runDetached(transportInspection(), "im.recovery.inspection");
        }
    }
}

// Two devices of one account would end each other's session for ever, each
// recovering from the kick-out the other's recovery caused: the first
// kick-out is recovered from, a second one soon after stops recovery.
void ImConnectionController::onKickedOut()
{
    const qint64 generation = ref().read(sessionStoreProvider).generation;
    ref().read(sessionKickedOutNoticeProvider.notifier()).setState(generation);
    ++m_sessionEpoch;
    m_prefetchedSession.reset();
    const auto now = m_clock->monotonic();
    // With kick-outs at minutes 0 and 4, the second falls inside the 10 minutes and ends recovery.
    // At minutes 0 and 12 both are recovered from, and the next window runs from 12.
    // resetForSession() clears the time, so a new sign-in starts afresh.
    if (m_kickOutRecoveredAt && now - *m_kickOutRecoveredAt < kKickOutQuietPeriod) {
        ref().read(sessionKickedOutStopProvider.notifier()).setState(generation);
        stopRecovery(ImClientException(QStringLiteral("您的账号已在其他设备登录，请重新登录"),
                                       std::nullopt, ImFailureKind::accountRejected));
        return;
    }
    m_kickOutRecoveredAt = now;
    m_refreshNeeded = true;
    setState(ImConnectionState::reconnecting);
    silentRecovery(false);
}

// --- Public operations ---

QCoro::Task<> ImConnectionController::ensureConnected()
{
    // Kept in the coroutine frame so that the controller outlives each suspension; the other
    // coroutines here do the same.
    const auto alive = lifetime();
    const qint64 generation = m_generation;
    checkAvailable(generation);
    try {
        co_await withTimeout(SharedTask<void>(ensureReady(generation)), m_waitTimeout, *m_clock);
    } catch (const TimeoutException &) {
        throw ImClientException(QStringLiteral("聊天连接尚未恢复，请稍后重试"), std::nullopt,
                                ImFailureKind::transient);
    } catch (const ApiException &error) {
        throw toImError(error);
    }
    // The account may have changed between the task's end and this resumption; success must not be
    // reported for the old one.
    checkAvailable(generation);
}

QCoro::Task<> ImConnectionController::ensureReady(qint64 generation)
{
    const auto alive = lifetime();
    checkAvailable(generation);
    if (m_login && m_login->generation == generation && !m_login->task.isDone()) {
        // Copied because m_login may be replaced while this waits. If the shared login fails, its
        // exception leaves through here and no second login is started.
        const SharedTask<void> running = m_login->task;
        co_await running;
        checkAvailable(generation);
    }
    // A session without an expiry time is left alone here, because hasFreshLifetime() would call
    // it stale each time.
    if (m_currentSession && m_currentSession->expiresAt &&
        !hasFreshLifetime(*m_currentSession, std::chrono::milliseconds(0)))
        m_refreshNeeded = true;
    if (m_refreshNeeded) {
        co_await recoverSession(false);
        checkAvailable(generation);
    }
    if (state() == ImConnectionState::connected && m_connectedGeneration == generation)
        co_return;
    if (m_currentSession && m_connectedGeneration == generation) {
        // The session belongs to this generation but the state is not connected. Only a definite
        // loggedOut leads to a recovery; unknown, which loginStatus() also gives for a failed
        // query, waits for the transport instead.
        const ImSdkLoginStatus status = co_await loginStatus();
        checkAvailable(generation);
        if (status == ImSdkLoginStatus::loggedOut)
            co_await recoverSession(false);
        else
            co_await transportWait(generation);
    } else {
        co_await startLogin(false, generation, false, false);
    }
    checkAvailable(generation);
    if (state() == ImConnectionState::connected && !m_refreshNeeded)
        co_return;
    scheduleRetry();
    throw ImClientException(QStringLiteral("聊天连接尚未恢复，请稍后重试"), std::nullopt,
                            ImFailureKind::transient);
}

QCoro::Task<ImSdkLoginStatus> ImConnectionController::loginStatus()
{
    const auto alive = lifetime();
    try {
        co_return co_await withTimeout(m_client->getLoginStatus(), m_waitTimeout, *m_clock);
    } catch (...) {
        co_return ImSdkLoginStatus::unknown;
    }
}

QCoro::Task<> ImConnectionController::transportWait(qint64 generation)
{
    const auto alive = lifetime();
    // Time spent on a running login counts towards the deadline but is not cut short by it. The
    // state is tested before the deadline, so a connection made during the last sleep still
    // succeeds. With 20 s and 50 ms steps, that is about 400 polls.
    const auto deadline = m_clock->monotonic() + m_waitTimeout;
    for (;;) {
        checkAvailable(generation);
        if (loginInFlight()) {
            const SharedTask<void> running = m_login->task;
            co_await running;
            checkAvailable(generation);
        }
        if (state() == ImConnectionState::connected && !m_refreshNeeded)
            co_return;
        if (m_clock->monotonic() > deadline)
            throw ImWaitTimeout("IM transport");
        co_await m_clock->sleep(std::chrono::milliseconds(50));
    }
}

QCoro::Task<> ImConnectionController::disconnect()
{
    const auto alive = lifetime();
    // Stale first, then cleaned: a login still running must not count once the fields below are
    // cleared.
    ++m_generation;
    ++m_attemptEpoch;
    m_connectedGeneration = -1;
    m_currentSession.reset();
    m_prefetchedSession.reset();
    requireLogout();
    m_pushCleanupPending = true;
    cancelSessionTimers();
    cancelRetry();
    setState(ImConnectionState::disconnected);
    m_identityCleanup = queueIdentityCleanup();
    co_await withTimeout(m_identityCleanup, m_waitTimeout, *m_clock);
}

QCoro::Task<> ImConnectionController::recoverOnForeground()
{
    const auto alive = lifetime();
    m_foreground = true;
    setPreferenceForeground(true);
    if (m_foregroundRecovery && !m_foregroundRecovery->isDone()) {
        const SharedTask<void> running = *m_foregroundRecovery;
        co_await running;
        co_return;
    }
    m_retryAttempt = 0;
    const SharedTask<void> recovery(boundedForegroundRecovery());
    m_foregroundRecovery = recovery;
    recovery.whenDone(whileAlive([this, recovery] {
        // Cleared only if it is still this recovery, so the end of an earlier one does not make a
        // later one forgotten.
        if (m_foregroundRecovery == recovery)
            m_foregroundRecovery.reset();
    }));
    co_await recovery;
}

QCoro::Task<> ImConnectionController::boundedForegroundRecovery()
{
    const auto alive = lifetime();
    try {
        co_await withTimeout(SharedTask<void>(foregroundRecovery()), m_waitTimeout, *m_clock);
    } catch (...) {
        // Bounded and best-effort: the connection state shows how recovery ended.
    }
}

QCoro::Task<> ImConnectionController::foregroundRecovery()
{
    const auto alive = lifetime();
    const qint64 generation = m_generation;
    if (!current(generation) || m_terminalError)
        co_return;
    if (loginInFlight() || m_refreshNeeded) {
        co_await ensureConnected();
        co_return;
    }
    if (!m_currentSession || m_connectedGeneration != generation) {
        silentEnsureConnected();
        co_return;
    }
    const std::optional<ImSession> before = m_currentSession;
    const ImSdkLoginStatus status = co_await loginStatus();
    // The query can take the whole wait time-out. If the session was replaced or the app went to
    // the background meanwhile, the status is out of date. Equality with the non-empty snapshot
    // also makes the dereference below valid.
    if (!current(generation) || !m_foreground || m_currentSession != before || m_terminalError)
        co_return;
    // Checked before the status, since even a logged-in SDK needs a new session once the old one
    // has expired.
    if (!hasFreshLifetime(*m_currentSession, std::chrono::milliseconds(0))) {
        co_await recoverSession(true);
        co_return;
    }
    switch (status) {
    case ImSdkLoginStatus::loggedOut:
        co_await recoverSession(false);
        co_return;
    case ImSdkLoginStatus::loggingIn:
        setState(ImConnectionState::reconnecting);
        break;
    case ImSdkLoginStatus::unknown:
        // Without an answer, a connection that still shows as connected is kept and treated like
        // loggedIn; otherwise an inspectOnly retry is scheduled instead of a recovery.
        if (state() != ImConnectionState::connected) {
            scheduleRetry(Retry::inspectOnly);
            co_return;
        }
        break;
    case ImSdkLoginStatus::loggedIn:
        break;
    }
    // pause() cancelled these timers, so they are set again for the session that was kept.
    scheduleSessionTimers(*m_currentSession, generation);
    ownProfileSync();
    preferenceSync(generation, ImPreferenceSyncTrigger::foreground);
}

} // namespace orvat
