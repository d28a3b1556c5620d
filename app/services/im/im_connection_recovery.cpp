/*
 * Keeps an established chat connection going: it spaces out retries, inspects the SDK after
 * transport trouble, renews the session around its expiry and pushes the user's own profile.
 * Timers and events lead to detached tasks, which call back into the login and reset code. A
 * successful login or reset zeroes m_retryAttempt and sets the session timers anew. Callbacks
 * compare the generation, and for retries also a token, before they act. A terminal error stops
 * retries, prefetching and silent recovery.
 */
#include "app/managers/ov_current_user_controller.h"
#include "app/session/session_store.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "im_account_key.h"
#include "im_connection_controller.h"

#include <algorithm>
#include <array>

namespace orvat {

namespace {

using namespace std::chrono_literals;

constexpr std::array<std::chrono::milliseconds, 5> kRetryDelays{1s, 3s, 10s, 30s, 60s};
// After five scheduled retries no more follow until m_retryAttempt is set back, as a successful
// login or reset does.
constexpr int kMostRetries = 5;
constexpr auto kPrefetchLead = std::chrono::minutes(10);
constexpr auto kReloginAfterExpiry = 1s;
constexpr auto kPrefetchRetry = std::chrono::milliseconds(60s);
constexpr int kUnknownInspectionsBeforeReset = 2;

QCoro::Task<> nothingToPush()
{
    co_return;
}

// Attempts 0, 1 and 2 wait 1, 3 and 10 seconds; the clamp holds anything from 4 upwards at 60
// seconds.
std::chrono::milliseconds retryDelay(int attempt)
{
    return kRetryDelays[std::clamp(attempt, 0, int(kRetryDelays.size()) - 1)];
}

} // namespace

void ImConnectionController::runDetached(QCoro::Task<> work, const char *label)
{
    spawn(std::move(work), QString::fromLatin1(label), m_logger);
}

void ImConnectionController::logFailure(const QString &phase, std::optional<qint64> code) const
{
    m_logger.log(QStringLiteral("im.recovery"),
                 QStringLiteral("phase=%1 code=%2 generation=%3 attempt=%4")
                     .arg(phase)
                     .arg(code.value_or(0))
                     .arg(m_generation)
                     .arg(m_retryAttempt));
}

// --- Retries ---

void ImConnectionController::scheduleRetry(Retry retry)
{
    // An active timer wins over a new request, so failures reported close together use up one
    // retry and not several.
    if (!m_foreground || !current(m_generation) || m_terminalError || m_retryTimer.isActive() ||
        m_retryAttempt >= kMostRetries)
        return;
    const qint64 generation = m_generation;
    // cancelRetry raises the same counter, so a callback that fires after a cancel finds a
    // different token and does nothing.
    const quint64 token = ++m_retryToken;
    const auto delay = retryDelay(m_retryAttempt);
    ++m_retryAttempt;
    m_retryTimer =
        m_clock->singleShot(delay, whileAlive([this, token, generation, retry] {
                                // Emptied first, so the work started below can schedule the next
                                // retry.
                                m_retryTimer = TimerHandle();
                                if (token != m_retryToken || !m_foreground || !current(generation))
                                    return;
                                if (retry == Retry::inspectOnly)
                                    runDetached(transportInspection(), "im.recovery.inspection");
                                else
                                    silentRecovery(false);
                            }));
}

void ImConnectionController::cancelRetry()
{
    ++m_retryToken;
    m_retryTimer.cancel();
    m_retryTimer = TimerHandle();
}

void ImConnectionController::silentRecovery(bool mayUsePrefetched)
{
    if (!current(m_generation) || m_terminalError)
        return;
    // Recorded even in the background, where no login starts, so the need for a refresh is not
    // lost.
    m_refreshNeeded = true;
    if (!m_foreground)
        return;
    runDetached(recoverSession(mayUsePrefetched), "im.recovery.session");
}

void ImConnectionController::silentEnsureConnected()
{
    runDetached(ensureConnected(), "im.recovery.connect");
}

// Once m_terminalError is set, startLogin and hardReset throw it, and both timers and retries are
// stopped here.
void ImConnectionController::stopRecovery(const ImClientException &error)
{
    logFailure(QStringLiteral("terminal"), error.code());
    m_terminalError = error;
    cancelRetry();
    cancelSessionTimers();
    setState(ImConnectionState::failed);
}

// Asks the SDK for its own view before anything is torn down, and picks the mildest step that fits
// the answer.
QCoro::Task<> ImConnectionController::transportInspection()
{
    const auto alive = lifetime();
    const qint64 generation = m_generation;
    if (!current(generation) || !m_foreground)
        co_return;
    const ImSdkLoginStatus status = co_await loginStatus();
    if (!current(generation) || !m_foreground || m_terminalError)
        co_return;
    switch (status) {
    case ImSdkLoginStatus::loggedOut:
        m_transportFailures = 0;
        silentRecovery(false);
        break;
    case ImSdkLoginStatus::loggedIn:
    case ImSdkLoginStatus::loggingIn:
        // The SDK still holds or is making a login, so no new one is started; the page just shows
        // reconnecting.
        m_transportFailures = 0;
        setState(ImConnectionState::reconnecting);
        break;
    case ImSdkLoginStatus::unknown:
        // The first unknown answer makes the count 1 and schedules another inspection; the second
        // makes it 2 and starts a hard reset.
        if (++m_transportFailures >= kUnknownInspectionsBeforeReset)
            silentHardReset(generation);
        else
            scheduleRetry(Retry::inspectOnly);
        break;
    }
}

// --- Signature expiry ---

void ImConnectionController::cancelSessionTimers()
{
    m_prefetchTimer.cancel();
    m_reloginTimer.cancel();
}

// Sets two timers from the expiry time. For a session with 30 minutes left, the prefetch runs
// after 20 minutes and the new login after 30 minutes and 1 second.
void ImConnectionController::scheduleSessionTimers(const ImSession &session, qint64 generation)
{
    cancelSessionTimers();
    if (!session.expiresAt || !current(generation) || !m_foreground || m_terminalError)
        return;
    const QDateTime now = m_clock->nowUtc();
    const qint64 prefetchDelay = now.msecsTo(session.expiresAt->addMSecs(
        -qint64(std::chrono::duration_cast<std::chrono::milliseconds>(kPrefetchLead).count())));
    // With 5 minutes left the delay comes out at minus 5 minutes, so the prefetch is posted at
    // once.
    if (prefetchDelay <= 0) {
        postMicrotask(
            [this, generation] { runDetached(prefetch(generation), "im.recovery.prefetch"); });
    } else {
        m_prefetchTimer = m_clock->singleShot(
            std::chrono::milliseconds(prefetchDelay), whileAlive([this, generation] {
                runDetached(prefetch(generation), "im.recovery.prefetch");
            }));
    }
    const qint64 reloginDelay =
        now.msecsTo(*session.expiresAt) + kReloginAfterExpiry.count() * 1000;
    if (reloginDelay <= 0) {
        // True lets the login take the prefetched session, which saves a request if the prefetch
        // succeeded.
        silentRecovery(true);
    } else {
        m_reloginTimer = m_clock->singleShot(std::chrono::milliseconds(reloginDelay),
                                             whileAlive([this] { silentRecovery(true); }));
    }
}

// Fetches the next session ahead of expiry and stores it for takePrefetched; the live connection
// is not touched.
QCoro::Task<> ImConnectionController::prefetch(qint64 generation)
{
    const auto alive = lifetime();
    if (!m_foreground || !current(generation) || m_terminalError)
        co_return;
    const std::optional<ImSession> before = m_currentSession;
    const qint64 sessionEpoch = m_sessionEpoch;
    const SharedTask<ImSession> request(sessions()->createSession(ImSessionRefresh::force));
    // Published so that a forced login which may not use the result can wait for this request to
    // end.
    m_prefetch = request;
    bool failed = false;
    try {
        const ImSession fetched = co_await request;
        // The result is dropped if another login changed the session while the request was
        // running, or if it would not last long enough.
        if (current(generation) && m_currentSession == before && m_sessionEpoch == sessionEpoch &&
            !m_terminalError && hasFreshLifetime(fetched, kPrefetchFreshness))
            m_prefetchedSession = fetched;
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed && current(generation) && m_foreground && !m_terminalError &&
        m_currentSession == before && before && before->expiresAt) {
        const qint64 left = m_clock->nowUtc().msecsTo(*before->expiresAt);
        // Tries again after a minute, or at expiry if that is sooner: 40 seconds left gives a 40
        // second delay. Once expired there is no retry, and the re-login timer takes over.
        const qint64 delay = std::min<qint64>(kPrefetchRetry.count(), left);
        if (delay > 0)
            m_prefetchTimer = m_clock->singleShot(
                std::chrono::milliseconds(delay), whileAlive([this, generation] {
                    runDetached(prefetch(generation), "im.recovery.prefetch");
                }));
    }
    // A later prefetch may own the slot by now, so it is emptied only for this request.
    if (m_prefetch && *m_prefetch == request)
        m_prefetch.reset();
}

// --- Own profile and preferences ---

std::optional<ImConnectionController::ProfileKey> ImConnectionController::profileKey() const
{
    const std::optional<OVUser> user = ref().read(ovCurrentUserProvider);
    // The profile and the stored session must name the same account: user id 42 needs the key
    // sub:42. Otherwise one user's name could be pushed to another's chat identity.
    if (!user ||
        imAccountKey(ref().read(sessionStoreProvider)) != QStringLiteral("sub:") + user->id())
        return std::nullopt;
    return ProfileKey{m_generation, user->id(), user->profileVersion(),
                      user->nickname().value_or(QString()), user->avatarUrl().value_or(QString())};
}

// Starts at most one push at a time and skips a profile equal to the last one pushed. A change
// that comes during a push is picked up when runOwnProfileSync ends.
void ImConnectionController::ownProfileSync()
{
    if (isDisposed() || !m_foreground || m_profileRunning ||
        state() != ImConnectionState::connected || m_refreshNeeded)
        return;
    const std::optional<ProfileKey> key = profileKey();
    if (!key || key == m_lastPushedProfile || !current(m_generation))
        return;
    m_profileRunning = true;
    spawn(runOwnProfileSync(*key), QStringLiteral("im.profile"), m_logger);
}

QCoro::Task<> ImConnectionController::runOwnProfileSync(ProfileKey key)
{
    const auto alive = lifetime();
    const std::optional<QString> avatar = key.avatarUrl;
    bool retry = false;
    try {
        auto onSdk = [weak = weak_from_this(), this, key, avatar] {
            return weak.expired() ? nothingToPush() : pushOwnProfile(key, avatar);
        };
        QCoro::Task<> queued = m_sdkQueue.enqueue(std::move(onSdk));
        co_await std::move(queued);
    } catch (const ImClientException &error) {
        // Configuration errors and a rejected account are not retried; other failures are.
        retry = error.kind() != ImFailureKind::configuration &&
                error.kind() != ImFailureKind::accountRejected;
    } catch (...) {
        retry = true;
    }
    if (!alive)
        co_return;
    if (retry && current(key.generation) && m_foreground) {
        m_profileRetryTimer.cancel();
        // Uses the same delays as the login but has no limit on the count, so repeated failures
        // settle at one try a minute.
        const auto delay = retryDelay(std::max(m_profileRetryCount, 0));
        ++m_profileRetryCount;
        m_profileRetryTimer = m_clock->singleShot(delay, whileAlive([this] { ownProfileSync(); }));
    }
    // Must be cleared before the call below, since ownProfileSync returns at once while it is set.
    m_profileRunning = false;
    if (!isDisposed() && profileKey() != key)
        ownProfileSync();
}

QCoro::Task<> ImConnectionController::pushOwnProfile(ProfileKey key,
                                                     std::optional<QString> avatarUrl)
{
    const auto alive = lifetime();
    // Tested again because the state and the profile may have changed while this waited in the
    // queue. Leaving here counts as success, so no retry is set.
    if (!current(key.generation) || !m_foreground || profileKey() != key ||
        state() != ImConnectionState::connected || m_refreshNeeded)
        co_return;
    co_await m_client->updateSelfProfile(avatarUrl, key.nickname);
    // After a change of generation the push belonged to the old identity and must not count as
    // done for the new one.
    if (current(key.generation))
        m_lastPushedProfile = key;
    m_profileRetryCount = 0;
}

void ImConnectionController::preferenceSync(qint64 generation, ImPreferenceSyncTrigger trigger)
{
    ownProfileSync();
    auto stillWanted = [this, generation] {
        return current(generation) && m_foreground && !m_refreshNeeded &&
               state() == ImConnectionState::connected;
    };
    if (!stillWanted())
        return;
    const auto synchroniser = ref().read(imNotificationPreferenceSynchronizerProvider);
    // The synchroniser may ask after the controller is gone, so the weak pointer is locked before
    // stillWanted reads any member.
    auto whileWanted = [weak = weak_from_this(), stillWanted] {
        const auto self = weak.lock();
        return self && !self->isDisposed() && stillWanted();
    };
    runDetached(synchroniser->syncLatest(m_client, trigger, std::move(whileWanted)),
                "im.preference_sync");
}

} // namespace orvat
