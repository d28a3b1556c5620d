/*
 * Runs a set of notification switches, with a lane per key that holds the value the service
 * confirmed and the value the user wants. build() fetches the preferences and fills the lanes; a
 * setter goes through write(), which records the wish and either joins the lane's running
 * operation or starts runLane(). writeLoop() then sends requests until wish and confirmed value
 * agree. What listeners see is a snapshot() of the lanes, so a change to them shows once publish()
 * is called. After an await, the ownership checks decide whether the result may still touch the
 * lanes.
 */
#include "notification_settings_controller.h"

#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

const QString kRefreshed = QStringLiteral("通知偏好上下文已刷新");
const QString kDisposed = QStringLiteral("页面已销毁");

// Just the success of the conversion counts: "12" passes, "a12" and a missing id do not.
bool isWholeNumber(const std::optional<QString> &userId)
{
    if (!userId)
        return false;
    bool ok = false;
    userId->toLongLong(&ok);
    return ok;
}

// Being unavailable, such an entry is turned away by write(), so its version 0 is not sent.
KeyedNotificationPreference unavailableDefault(const QString &key, bool enabled)
{
    KeyedNotificationPreference preference;
    preference.key = key;
    preference.enabled = enabled;
    preference.version = 0;
    preference.available = false;
    return preference;
}

// Needs a non-null exception, since it is rethrown here to find its type.
bool isVersionConflict(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.code() == 40904 || error.statusCode() == 412;
    } catch (...) {
        return false;
    }
}

} // namespace

std::optional<KeyedNotificationPreference>
NotificationSettingsState::preference(const QString &key) const
{
    const auto found = preferences.constFind(key);
    if (found == preferences.cend())
        return std::nullopt;
    return *found;
}

bool NotificationSettingsState::isSaving(const QString &key) const
{
    return savingKeys.contains(key);
}

QString NotificationSettingsController::labelOf(const QString &key)
{
    if (key == commentKey)
        return QStringLiteral("评论通知");
    if (key == newFollowerKey)
        return QStringLiteral("新粉丝通知");
    if (key == communityUpdateKey)
        return QStringLiteral("社区更新");
    if (key == moderationResultKey)
        return QStringLiteral("审核结果");
    return key;
}

QCoro::Task<> NotificationSettingsController::setCommentNotificationsEnabled(bool enabled)
{
    return write(commentKey, enabled);
}

QCoro::Task<> NotificationSettingsController::setNewFollowerNotificationsEnabled(bool enabled)
{
    return write(newFollowerKey, enabled);
}

QCoro::Task<> NotificationSettingsController::setCommunityUpdatesEnabled(bool enabled)
{
    return write(communityUpdateKey, enabled);
}

QCoro::Task<> NotificationSettingsController::setModerationResultsEnabled(bool enabled)
{
    return write(moderationResultKey, enabled);
}

QCoro::Task<> NotificationSettingsController::setActivityRemindersEnabled(bool enabled)
{
    return write(activityReminderKey, enabled);
}

void NotificationSettingsController::cancelToken(const QString &reason)
{
    // A token that is already cancelled keeps its first reason.
    if (!m_token || m_token->isCancelled())
        return;
    m_cancelReason = reason;
    m_token->cancel();
}

QCoro::Task<NotificationSettingsState> NotificationSettingsController::build()
{
    const Ref r = ref();
    // The previous build ended with this one: its token was cancelled as it ended.
    if (m_token && m_token->isCancelled() && m_cancelReason == kDisposed)
        m_cancelReason = kRefreshed;
    // Does nothing if the dispose callback has already cancelled the old token; otherwise it stops
    // the requests that carry it.
    cancelToken(kRefreshed);
    const CancellationToken token;
    m_token = token;
    const std::weak_ptr<detail::NotifierBase> weak = weak_from_this();
    // The weak pointer keeps the callback from prolonging the controller's life. The token is
    // compared so that a callback from an older build cannot cancel the token of a newer one.
    r.onDispose([weak, token] {
        const auto self = std::static_pointer_cast<NotificationSettingsController>(weak.lock());
        if (self && self->m_token && *self->m_token == token)
            self->cancelToken(kDisposed);
    });

    // Watched, so another identity starts a new build and with it a new token.
    const SessionIdentity owner = r.watch(sessionIdentityProvider);
    if (!isWholeNumber(owner.userId)) {
        resetToUnavailable();
        co_return snapshot();
    }
    const std::shared_ptr<NotificationPreferenceRepository> repository =
        r.read(notificationPreferenceRepositoryProvider);
    const NotificationPreferenceRepository::PreferenceMap fetched =
        co_await repository->fetchPreferences(token);
    // An answer for an outdated build leaves the lanes alone and returns them as they stand.
    if (!ownsBuild(owner, token))
        co_return snapshot();
    replaceLanes(fetched);
    co_return snapshot();
}

void NotificationSettingsController::resetToUnavailable()
{
    m_lanes.clear();
    for (const QString &key : NotificationPreferenceRepository::supportedKeys()) {
        auto lane = std::make_shared<Lane>();
        // Without an account the switches show as on but cannot be changed.
        lane->confirmed = unavailableDefault(key, true);
        lane->desired = lane->confirmed.enabled;
        m_lanes.insert(key, lane);
    }
    m_saving.clear();
}

void NotificationSettingsController::replaceLanes(
    const NotificationPreferenceRepository::PreferenceMap &preferences)
{
    // Checked first, so a format error leaves the lanes as they were.
    for (const QString &key : NotificationPreferenceRepository::supportedKeys()) {
        // Only the activity reminder may be missing from an answer; it then gets a lane that is
        // off and unavailable.
        if (key != activityReminderKey && !preferences.contains(key))
            throw FormatException(QStringLiteral("响应缺少") + labelOf(key) +
                                  QStringLiteral("偏好"));
    }
    m_lanes.clear();
    for (const QString &key : NotificationPreferenceRepository::supportedKeys()) {
        // A new object even for a known key: a write still running holds the old lane, and owns()
        // tells the two apart by pointer.
        auto lane = std::make_shared<Lane>();
        lane->confirmed = preferences.value(key, unavailableDefault(key, false));
        lane->desired = lane->confirmed.enabled;
        m_lanes.insert(key, lane);
    }
    m_saving.clear();
}

NotificationSettingsState NotificationSettingsController::snapshot() const
{
    NotificationSettingsState state;
    for (auto it = m_lanes.cbegin(); it != m_lanes.cend(); ++it) {
        KeyedNotificationPreference shown = it.value()->confirmed;
        // With off at version 3 confirmed and on desired, the switch shows on while the version
        // stays 3.
        shown.enabled = it.value()->desired;
        state.preferences.insert(it.key(), shown);
    }
    state.savingKeys = m_saving;
    return state;
}

void NotificationSettingsController::publish()
{
    setValue(snapshot());
}

SessionIdentity NotificationSettingsController::currentOwner() const
{
    return ref().read(sessionIdentityProvider);
}

bool NotificationSettingsController::ownsBuild(const SessionIdentity &owner,
                                               const CancellationToken &token) const
{
    // The session is read last, because that goes through the ref, which has to be mounted.
    if (isDisposed() || token.isCancelled() || !m_token || !(*m_token == token) ||
        !ref().mounted())
        return false;
    return currentOwner() == owner;
}

bool NotificationSettingsController::owns(const QString &key, const std::shared_ptr<Lane> &lane,
                                          const SessionIdentity &owner,
                                          const CancellationToken &token) const
{
    return ownsBuild(owner, token) && m_lanes.value(key) == lane;
}

void NotificationSettingsController::rollBack(const QString &key, Lane &lane)
{
    // Drops the toggles made during the failed write too, since desired holds just the latest of
    // them.
    lane.desired = lane.confirmed.enabled;
    m_saving.remove(key);
    publish();
}

QCoro::Task<> NotificationSettingsController::write(QString key, bool enabled)
{
    const auto alive = lifetime();
    const std::shared_ptr<Lane> lane = m_lanes.value(key);
    const AsyncValue<NotificationSettingsState> shown = state();
    // Toggles are ignored until a build has delivered a value, and during a reload or after a
    // failed one.
    if (!lane || !m_token || m_token->isCancelled() || shown.isLoading() || shown.hasError() ||
        !shown.hasValue())
        co_return;
    // A switch the account cannot change is never written (signed out, or
    // the service says so).
    if (!lane->confirmed.available)
        co_return;
    // Set before the check for a running operation, because that operation's loop reads it to
    // decide on a further request.
    lane->desired = enabled;
    // Nothing is running and nothing differs, so no request is needed. With a write under way the
    // same toggle must go on, as that write may be about to change the confirmed value.
    if (!lane->operation && enabled == lane->confirmed.enabled) {
        m_saving.remove(key);
        publish();
        co_return;
    }
    m_saving.insert(key);
    publish();
    if (lane->operation) {
        // A copy, because runLane() resets the lane's operation while this call is still waiting
        // on it.
        const SharedTask<> running = *lane->operation;
        co_await running;
        co_return;
    }
    const auto self = std::static_pointer_cast<NotificationSettingsController>(shared_from_this());
    const quint64 serial = ++m_operations;
    // Has to be set before runLane() is called, which starts at once and reads it first.
    lane->operationSerial = serial;
    const SharedTask<> operation(runLane(self, key, lane, currentOwner(), *m_token));
    // The operation may finish before it gets here, with its reset already done. Storing it then
    // would leave a finished task in the lane, and later toggles would join it instead of sending
    // their own request.
    if (!operation.isDone())
        lane->operation = operation;
    co_await operation;
}

QCoro::Task<> NotificationSettingsController::runLane(
    std::shared_ptr<NotificationSettingsController> self, QString key, std::shared_ptr<Lane> lane,
    SessionIdentity owner, CancellationToken token)
{
    const quint64 serial = lane->operationSerial;
    std::exception_ptr failure;
    try {
        co_await writeLoop(self, key, lane, owner, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Clears the operation only while the lane still carries this run's serial, so a later run's
    // entry is not removed. It happens on failure too, or the key could not be written again.
    if (lane->operationSerial == serial)
        lane->operation.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NotificationSettingsController::writeLoop(
    std::shared_ptr<NotificationSettingsController> self, QString key, std::shared_ptr<Lane> lane,
    SessionIdentity owner, CancellationToken token)
{
    const auto alive = self->lifetime();
    std::shared_ptr<NotificationPreferenceRepository> repository;
    std::exception_ptr failure;
    try {
        repository = self->ref().read(notificationPreferenceRepositoryProvider);
        // Say off at version 3 is confirmed and the user taps on, then off before the answer. The
        // first request sends on with version 3; the answer confirms on at version 4, which
        // differs from the wish, so off follows with version 4. Had the user ended on on, the loop
        // would stop after one request.
        while (self->owns(key, lane, owner, token) && lane->desired != lane->confirmed.enabled) {
            const bool desired = lane->desired;
            const qint64 version = lane->confirmed.version;
            const KeyedNotificationPreference updated =
                co_await repository->updatePreference(key, desired, version, token);
            if (!alive || !self->owns(key, lane, owner, token))
                co_return;
            lane->confirmed = updated;
            self->publish();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // If the lane was replaced or the build ended, an error is dropped as well, and the waiting
    // toggles complete without one.
    if (!alive || !self->owns(key, lane, owner, token))
        co_return;
    if (!failure) {
        self->m_saving.remove(key);
        lane->desired = lane->confirmed.enabled;
        self->publish();
        co_return;
    }
    // The repository is null if reading its provider threw, and then nothing can be fetched anew.
    if (!isVersionConflict(failure) || !repository) {
        self->rollBack(key, *lane);
        std::rethrow_exception(failure);
    }

    // The conflict means the confirmed version is outdated, and a retry with it would fail again.
    // The whole map is fetched, but only this key's entry is used, so other lanes keep their
    // state.
    std::optional<NotificationPreferenceRepository::PreferenceMap> fresh;
    try {
        fresh = co_await repository->fetchPreferences(token);
    } catch (...) {
        // No fresh copy: the switch rolls back and the conflict is rethrown below.
    }
    if (!alive || !self->owns(key, lane, owner, token))
        co_return;
    if (!fresh) {
        self->rollBack(key, *lane);
        std::rethrow_exception(failure);
    }
    if (!fresh->contains(key)) {
        // The service forgot the key: the switch must not stay "saving".
        self->rollBack(key, *lane);
        throw FormatException(QStringLiteral("响应缺少") + labelOf(key) + QStringLiteral("偏好"));
    }
    // Takes over value and version together: if version 3 was refused and the service is at 5, the
    // next toggle sends 5. The user's pending wish is given up for the service's value.
    lane->confirmed = fresh->value(key);
    lane->desired = lane->confirmed.enabled;
    self->m_saving.remove(key);
    self->publish();
    // The switch is settled by now, but the toggle was not carried out as asked, so those awaiting
    // it get the conflict.
    std::rethrow_exception(failure);
}

} // namespace orvat
