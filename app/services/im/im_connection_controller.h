#pragma once

#include "app/api/im/im_chat_client.h"
#include "app/api/im/im_session.h"
#include "app/api/im/im_session_repository.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_connection_enums.h"
#include "app/session/session_state.h"
#include "framework/async/async_errors.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/timer_handle.h"
#include "framework/logging/logger.h"
#include "framework/state/provider.h"
#include "im_notification_preference_sync.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class ApiException;
class Clock;
class TimPushCleanup;
enum class AppLifecycleState;

// How long every wait of the connection takes at most: ensure-connected,
// login, hard reset, transport wait, login-status query, disconnect and the
// foreground recovery.
inline const Provider<std::chrono::milliseconds> imConnectionWaitTimeoutProvider([](Ref &) {
    return std::chrono::milliseconds(std::chrono::seconds(20));
});

// A wait of the connection ran out ("IM login", "IM SDK reset", "IM transport").
class ImWaitTimeout : public TimeoutException
{
public:
    explicit ImWaitTimeout(const char *what)
        : m_what(what)
    {}
    const char *what() const noexcept override { return m_what; }

private:
    const char *m_what;
};

// Keeps the one IM client logged in for the signed-in account and tells the
// app how the connection stands. It fetches login material, logs in, refreshes
// the signature before it expires, retries after 1, 3, 10, 30 and 60 s (at most
// five times without success), resets the SDK when the transport stays broken,
// pauses in the background and recovers on return, and cleans the IM identity
// when the account changes or the user signs out.
//
// Overlap is controlled by numbers: the generation (account and session), the
// attempt epoch (one login or reset counts at a time), the session epoch (a
// login begun before a signature expiry does not count) and the retry token.
// Every step re-checks them after each await and ends quietly when stale.
class ImConnectionController : public Notifier<ImConnectionState>
{
public:
    ImConnectionController();
    ~ImConnectionController() override;

    // Completes once the SDK is usable for the signed-in account; fails with
    // ImClientException otherwise (at the latest after the wait time-out).
    QCoro::Task<> ensureConnected();
    // ensureConnected, then `read`; a read refused for an expired credential
    // runs once more on a fresh session. T must not be void.
    template <typename T> QCoro::Task<T> readWhenConnected(std::function<QCoro::Task<T>()> read);
    // Logs the IM identity out (push clean-up, then SDK logout) for a sign-out;
    // fails when that does not finish within the wait time-out.
    QCoro::Task<> disconnect();
    // The app came back to the foreground.
    QCoro::Task<> recoverOnForeground();

protected:
    ImConnectionState build() override;

private:
    struct LoginFlight
    {
        SharedTask<void> task;
        qint64 generation = 0;
        qint64 sessionEpoch = 0;
        bool forced = false;
        bool mayUsePrefetched = false;
    };
    struct ProfileKey
    {
        qint64 generation = 0;
        QString userId;
        qint64 profileVersion = 0;
        QString nickname;
        QString avatarUrl;
        friend bool operator==(const ProfileKey &, const ProfileKey &) = default;
    };
    enum class Retry { recover, inspectOnly };
    // The two steps that run bounded by the wait time-out.
    enum class Bounded { login, reset };
    // How a failed login or reset is logged, and what an unexpected failure becomes.
    struct AttemptFailure
    {
        QString clientPhase;
        QString sessionPhase;
        QString unknownPhase;
        QString unknownText;
        ImFailureKind unknownKind = ImFailureKind::unknown;
    };

    // A prefetched session is used only with this much lifetime left.
    static constexpr std::chrono::minutes kPrefetchFreshness{5};
    // A second kick-out this soon after the recovery from the first means
    // another device holds the account: recovering would end its session.
    static constexpr std::chrono::minutes kKickOutQuietPeriod{10};

    // The IM error a failed session request stands for: the account refused
    // (unauthorised, code 40302), else transient.
    static ImClientException toImError(const ApiException &error);

    // Conditions.
    bool canConnect(const SessionState &state) const;
    bool current(qint64 generation) const;
    bool currentAttempt(qint64 generation, qint64 attempt) const;
    void checkAvailable(qint64 generation) const;
    bool hasFreshLifetime(const ImSession &session, std::chrono::milliseconds margin) const;
    bool loginInFlight() const;
    std::shared_ptr<ImSessionRepository> sessions() const;

    // Wiring.
    void teardown();
    void onSessionChanged(const SessionState *previous, const SessionState &next);
    void onBarrierRaised();
    void onLifecycle(AppLifecycleState state);
    void onClientState(ImConnectionState state);
    void onClientEvent(const ImEvent &event);
    void onKickedOut();
    void pause();
    void setPreferenceForeground(bool foreground);

    // Connecting.
    QCoro::Task<> ensureReady(qint64 generation);
    QCoro::Task<ImSdkLoginStatus> loginStatus();
    QCoro::Task<> transportWait(qint64 generation);
    QCoro::Task<> startLogin(bool force, qint64 generation, bool recovering, bool mayUsePrefetched);
    QCoro::Task<> recoverSession(bool mayUsePrefetched);
    // `work` within the wait time-out; past it the attempt is abandoned (a
    // login for a hard reset, a reset for a retry) and the call fails with ImWaitTimeout.
    QCoro::Task<> bounded(Bounded step, QCoro::Task<> work, qint64 generation, qint64 attempt);
    // Logs a failed login or reset and starts what follows (a retry, or the
    // end of recovery); the failure to pass on, none once the attempt is stale.
    std::exception_ptr settleFailure(qint64 generation, qint64 attempt, const AttemptFailure &how,
                                     std::exception_ptr error);
    QCoro::Task<> login(qint64 generation, qint64 attempt, bool mayUsePrefetched, bool force,
                        bool recovering);
    QCoro::Task<bool> loginOnSdk(qint64 generation, qint64 attempt, ImSession session,
                                 bool recovering);
    std::optional<ImSession> takePrefetched();
    QCoro::Task<> bindReadCache(ImSession session);
    void adoptSession(const ImSession &session, qint64 generation);

    // Recovering.
    QCoro::Task<> hardReset(qint64 generation);
    QCoro::Task<> reset(qint64 generation, qint64 attempt);
    QCoro::Task<bool> resetOnSdk(qint64 generation, qint64 attempt, ImSession session);
    QCoro::Task<> transportInspection();
    QCoro::Task<> foregroundRecovery();
    QCoro::Task<> boundedForegroundRecovery();
    void scheduleRetry(Retry retry = Retry::recover);
    void cancelRetry();
    void scheduleSessionTimers(const ImSession &session, qint64 generation);
    void cancelSessionTimers();
    QCoro::Task<> prefetch(qint64 generation);
    void silentRecovery(bool mayUsePrefetched = false);
    void silentEnsureConnected();
    void silentHardReset(qint64 generation);
    void stopRecovery(const ImClientException &error);
    void resetForSession();

    // The IM identity and the syncs after a login.
    QCoro::Task<> identityCleanup(std::shared_ptr<ImChatClient> client,
                                  std::shared_ptr<TimPushCleanup> push,
                                  std::shared_ptr<ImNotificationPreferenceSync> preferences);
    SharedTask<void> queueIdentityCleanup();
    // The SDK must be logged out before the next login, unless nothing logged
    // in since its last logout: the session end and the sign-out's own
    // disconnect then log it out once between them.
    void requireLogout();
    std::optional<ProfileKey> profileKey() const;
    void ownProfileSync();
    QCoro::Task<> runOwnProfileSync(ProfileKey key);
    QCoro::Task<> pushOwnProfile(ProfileKey key, std::optional<QString> avatarUrl);
    void preferenceSync(qint64 generation, ImPreferenceSyncTrigger trigger);

    void setPushBinding(std::optional<qint64> sdkAppId);
    void logFailure(const QString &phase, std::optional<qint64> code) const;
    // What the controller schedules (timers, posted work, continuations of
    // shared work) holds it weakly: releasing such a callback must never free
    // the controller, and with it the clock whose timer is being released.
    // `work` runs only while the controller is alive and not disposed.
    template <typename F> std::function<void()> whileAlive(F work)
    {
        return [weak = weak_from_this(), work = std::move(work)] {
            const auto self = weak.lock();
            if (self && !self->isDisposed())
                work();
        };
    }
    void postMicrotask(std::function<void()> work);
    // Detached work; a failure it ends with is logged under `label`.
    void runDetached(QCoro::Task<> work, const char *label);

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ImChatClient> m_client;
    Logger m_logger;
    std::chrono::milliseconds m_waitTimeout{std::chrono::seconds(20)};

    qint64 m_generation = 0;
    qint64 m_attemptEpoch = 0;
    qint64 m_sessionEpoch = 0;
    qint64 m_connectedGeneration = -1;
    std::optional<ImSession> m_currentSession;
    std::optional<ImSession> m_prefetchedSession;
    bool m_refreshNeeded = false;
    std::optional<ImClientException> m_terminalError;
    bool m_foreground = true;
    int m_retryAttempt = 0;
    quint64 m_retryToken = 0;
    TimerHandle m_retryTimer;
    TimerHandle m_prefetchTimer;
    TimerHandle m_reloginTimer;
    std::optional<LoginFlight> m_login;
    std::optional<SharedTask<void>> m_hardReset;
    std::optional<SharedTask<void>> m_foregroundRecovery;
    std::optional<SharedTask<ImSession>> m_prefetch;
    SerialQueue m_sdkQueue;
    SharedTask<void> m_identityCleanup;
    bool m_logoutPending = false;
    // An SDK login was started since the last logout that succeeded.
    bool m_sdkSignedIn = false;
    bool m_pushCleanupPending = true;
    int m_transportFailures = 0;
    // When the last kick-out was recovered from (monotonic clock).
    std::optional<std::chrono::nanoseconds> m_kickOutRecoveredAt;

    bool m_profileRunning = false;
    std::optional<ProfileKey> m_lastPushedProfile;
    TimerHandle m_profileRetryTimer;
    int m_profileRetryCount = 0;

    StreamSubscription m_stateSubscription;
    StreamSubscription m_eventSubscription;
    std::unique_ptr<QObject> m_lifecycleContext;
};

inline const NotifierProvider<ImConnectionController> imConnectionStateProvider;

template <typename T>
QCoro::Task<T> ImConnectionController::readWhenConnected(std::function<QCoro::Task<T>()> read)
{
    const auto alive = lifetime();
    const qint64 generation = m_generation;
    co_await ensureConnected();
    checkAvailable(generation);
    const std::optional<ImSession> before = m_currentSession;
    std::optional<T> value;
    try {
        value.emplace(co_await read());
    } catch (const ImClientException &error) {
        checkAvailable(generation);
        if (error.kind() != ImFailureKind::credentialExpired)
            throw;
    }
    if (value) {
        checkAvailable(generation);
        co_return std::move(*value);
    }
    if (m_currentSession == before && !loginInFlight())
        m_refreshNeeded = true;
    co_await ensureConnected();
    checkAvailable(generation);
    T again = co_await read();
    checkAvailable(generation);
    co_return again;
}

} // namespace orvat
