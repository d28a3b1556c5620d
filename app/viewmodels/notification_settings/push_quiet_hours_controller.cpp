/*
 * Holds one account's push preference and sends changes to it one at a time. A build takes a fresh
 * cancellation token and fetches the record; the setters turn the shown state into an update and
 * pass it to a shared write routine, which publishes a saving state, sends the update, then
 * publishes the reply or puts the earlier state back. Before publishing after a wait, the write
 * and sync routines check that the token, identity and session are still the ones they started
 * with. Quiet-hours and group-message saves also run the sync hook, which can be run again later.
 */
#include "push_quiet_hours_controller.h"

#include "app/core/errors/api_exception.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

const QString kIdentityChanged = QStringLiteral("账号上下文已变化");
const QString kDisposed = QStringLiteral("页面已销毁");
const QString kAccountMarker = QStringLiteral("account");

// The id must parse as a signed 64-bit integer: "123" passes, while an absent id, "" and "12a" do
// not.
bool isWholeNumber(const std::optional<QString> &userId)
{
    if (!userId)
        return false;
    bool ok = false;
    userId->toLongLong(&ok);
    return ok;
}

// Rethrowing is how the stored exception's type is recovered. Either the code 40904 or the status
// 412 is enough; another kind of exception counts as no conflict, so the record is not read again.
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

// Gives a state at rest: the saving flags and the saving field keep their defaults, so publishing
// the result also clears what a write had set.
PushQuietHoursState settled(PushPreference preference, bool syncPending)
{
    PushQuietHoursState state;
    state.preference = std::move(preference);
    state.syncPending = syncPending;
    return state;
}

class ImClientQuietHoursSync final : public PushQuietHoursSync
{
public:
    explicit ImClientQuietHoursSync(Ref ref)
        : m_ref(std::move(ref))
    {}

    // Nothing is sent: obtaining the client is the whole of it for now.
    QCoro::Task<> syncIfConnected() override
    {
        // The value is dropped. If obtaining it throws, the exception reaches whoever awaits the
        // task, and `syncPending` stays set there.
        m_ref.read(imChatClientProvider);
        co_return;
    }

private:
    Ref m_ref;
};

} // namespace

std::shared_ptr<PushQuietHoursSync> makePushQuietHoursSync(Ref &ref)
{
    return std::make_shared<ImClientQuietHoursSync>(ref);
}

QCoro::Task<PushQuietHoursState> PushQuietHoursController::build()
{
    const Ref r = ref();
    const SessionIdentity identity = r.watch(sessionIdentityProvider);
    // The previous build ended with this one: its token was cancelled as it ended.
    if (m_token && m_token->isCancelled() && m_cancelReason == kDisposed)
        m_cancelReason = kIdentityChanged;
    // A run that is still live is cancelled before its token is replaced, so its remaining work
    // fails the ownership check. The reason is set first, so whatever reacts to the cancellation
    // already finds it.
    if (m_token && !m_token->isCancelled()) {
        m_cancelReason = kIdentityChanged;
        m_token->cancel();
    }
    const CancellationToken token;
    m_token = token;
    m_identity = identity;
    // The callbacks below hold a weak pointer and so do not keep the controller alive; they lock
    // it first and do nothing once it is gone.
    const std::weak_ptr<detail::NotifierBase> weak = weak_from_this();
    r.onDispose([weak, token] {
        const auto self = std::static_pointer_cast<PushQuietHoursController>(weak.lock());
        // The token comparison ties this callback to the build that registered it: after a later
        // build the tokens differ, and the newer run is left alone.
        if (self && self->m_token && *self->m_token == token && !token.isCancelled()) {
            self->m_cancelReason = kDisposed;
            self->m_token->cancel();
        }
    });
    r.listen(imNotificationPreferencePendingProvider,
             [weak, token](const QSet<QString> *, const QSet<QString> &markers) {
                 const auto self = std::static_pointer_cast<PushQuietHoursController>(weak.lock());
                 if (!self || !self->owns(token))
                     return;
                 // A saving state is left untouched: publishing a settled one over it would clear
                 // `saving` and let a second write start before the first has ended.
                 const std::optional<PushQuietHoursState> current = self->shown();
                 if (!current || current->saving)
                     return;
                 self->setValue(settled(current->preference, markers.contains(kAccountMarker)));
             });
    // Thrown after the identity is watched, so a later sign-in still rebuilds the holder out of
    // this error.
    if (!isWholeNumber(identity.userId))
        throw PushQuietHoursStateError(QStringLiteral("当前账号未登录"));
    const std::shared_ptr<PushPreferenceRepository> repository =
        r.read(pushPreferenceRepositoryProvider);
    const PushPreference fetched = co_await repository->fetch(token);
    // The pending marker is read after the fetch. The listener above skips changes while no value
    // is shown, so this read picks up one that came in meanwhile.
    co_return settled(fetched, pendingAccount());
}

bool PushQuietHoursController::owns(const CancellationToken &token) const
{
    // The order matters: disposal and the mounted test come before the reads through `ref()`
    // below, and the empty test comes before the token is dereferenced.
    if (isDisposed() || token.isCancelled() || !m_token || !(*m_token == token) ||
        !ref().mounted())
        return false;
    // The identity is compared with the one the build captured, which also catches a change that
    // has not rebuilt the holder yet. A raised termination barrier refuses ownership even for the
    // same identity.
    return ref().read(sessionIdentityProvider) == m_identity &&
           !ref().read(sessionTerminationBarrierProvider);
}

bool PushQuietHoursController::pendingAccount() const
{
    if (!ref().mounted())
        return false;
    return ref().read(imNotificationPreferencePendingProvider).contains(kAccountMarker);
}

std::optional<PushQuietHoursState> PushQuietHoursController::shown() const
{
    // The pointer below refers into this local copy, so the value itself is returned.
    const AsyncValue<PushQuietHoursState> current = state();
    if (const PushQuietHoursState *value = current.valueOrNull())
        return *value;
    return std::nullopt;
}

// Starts an update from the shown values, so that a write changing one setting repeats the others
// listed here. The social and business switches are not filled in; their setters add just the one
// being changed.
PushPreferenceUpdate PushQuietHoursController::unchanged(const PushPreference &preference) const
{
    PushPreferenceUpdate update;
    update.quietMode = preference.quietMode;
    update.quietStartMinute = preference.quietStartMinute;
    update.quietEndMinute = preference.quietEndMinute;
    update.groupMessageNotificationsEnabled = preference.groupMessageNotificationsEnabled;
    update.expectedVersion = preference.version;
    return update;
}

QCoro::Task<> PushQuietHoursController::save(PushQuietMode mode, std::optional<int> start,
                                             std::optional<int> end)
{
    const std::optional<PushQuietHoursState> current = shown();
    Write write;
    // With nothing shown the update stays at its defaults, and `run` returns without sending it.
    if (current)
        write.update = unchanged(current->preference);
    write.update.quietMode = mode;
    // The minutes go along only with the scheduled mode: given 1320 and 420, a scheduled save
    // sends both and another mode sends neither.
    write.update.quietStartMinute = mode == PushQuietMode::scheduled ? start : std::nullopt;
    write.update.quietEndMinute = mode == PushQuietMode::scheduled ? end : std::nullopt;
    write.quietHours = true;
    // `run` is static and takes a shared pointer, so the controller stays in memory across its
    // waits even if the provider lets go of it.
    return run(std::static_pointer_cast<PushQuietHoursController>(shared_from_this()),
               std::move(write));
}

QCoro::Task<> PushQuietHoursController::setGroupMessageNotificationsEnabled(bool enabled)
{
    const std::optional<PushQuietHoursState> current = shown();
    if (!current)
        return []() -> QCoro::Task<> { co_return; }();
    Write write;
    write.update = unchanged(current->preference);
    write.update.groupMessageNotificationsEnabled = enabled;
    return run(std::static_pointer_cast<PushQuietHoursController>(shared_from_this()),
               std::move(write));
}

QCoro::Task<> PushQuietHoursController::setSocialNotificationsEnabled(PushSocialSwitch which,
                                                                      bool enabled)
{
    const std::optional<PushQuietHoursState> current = shown();
    if (!current || !current->preference.socialSwitchesSupported)
        return []() -> QCoro::Task<> { co_return; }();
    Write write;
    write.update = unchanged(current->preference);
    if (which == PushSocialSwitch::friendRequest) {
        write.update.friendRequestNotificationsEnabled = enabled;
        write.savingField = PushPreferenceSavingField::friendRequest;
    } else {
        write.update.groupAffairsNotificationsEnabled = enabled;
        write.savingField = PushPreferenceSavingField::groupAffairs;
    }
    // Makes `run` keep the earlier `syncPending` and skip the sync hook.
    write.savingSocial = true;
    return run(std::static_pointer_cast<PushQuietHoursController>(shared_from_this()),
               std::move(write));
}

QCoro::Task<> PushQuietHoursController::setBusinessNotificationsEnabled(PushBusinessSwitch which,
                                                                        bool enabled)
{
    const std::optional<PushQuietHoursState> current = shown();
    if (!current || !current->preference.businessSwitchesSupported)
        return []() -> QCoro::Task<> { co_return; }();
    Write write;
    write.update = unchanged(current->preference);
    if (which == PushBusinessSwitch::announcementActivity) {
        write.update.announcementActivityPushEnabled = enabled;
        write.savingField = PushPreferenceSavingField::announcementActivity;
    } else {
        write.update.accountSecurityPushEnabled = enabled;
        write.savingField = PushPreferenceSavingField::accountSecurity;
    }
    // The business switches share this flag with the social ones, so they skip the sync hook as
    // well.
    write.savingSocial = true;
    return run(std::static_pointer_cast<PushQuietHoursController>(shared_from_this()),
               std::move(write));
}

QCoro::Task<> PushQuietHoursController::run(std::shared_ptr<PushQuietHoursController> self,
                                            Write write)
{
    const auto alive = self->lifetime();
    const std::optional<PushQuietHoursState> before = self->shown();
    // Nothing suspends between this test and the saving state published below, so two writes
    // cannot both get through.
    if (!before || before->saving || !self->m_token || !self->owns(*self->m_token))
        co_return;
    // A copy, because a rebuild during the wait replaces `m_token`; comparing the two is how the
    // change is noticed.
    const CancellationToken token = *self->m_token;
    const std::shared_ptr<PushPreferenceRepository> repository =
        self->ref().read(pushPreferenceRepositoryProvider);
    write.update.expectedVersion = before->preference.version;
    {
        PushQuietHoursState saving = *before;
        saving.saving = true;
        // Cleared only while the write runs. `before` keeps the earlier value for a restore or a
        // single-switch result.
        saving.syncPending = false;
        saving.savingQuietHours = write.quietHours;
        saving.savingSocial = write.savingSocial;
        saving.savingField = write.savingField;
        self->setValue(saving);
    }

    std::optional<PushPreference> updated;
    // Kept outside the handler because a coroutine cannot await inside a catch block, and the
    // conflict path below has to.
    std::exception_ptr failure;
    try {
        updated = co_await repository->update(write.update, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure is looked at: once ownership is lost, an error is dropped too and
    // the task ends normally.
    if (!alive || !self->owns(token))
        co_return;
    if (updated) {
        if (write.savingSocial) {
            self->setValue(settled(*updated, before->syncPending));
            co_return;
        }
        // Published as pending before the hook runs, so a hook that fails needs no further change.
        self->setValue(settled(*updated, true));
        const std::shared_ptr<PushQuietHoursSync> hook =
            self->ref().read(pushQuietHoursSyncProvider);
        bool synced = true;
        try {
            co_await hook->syncIfConnected();
        } catch (...) {
            // Left pending; the pages offer a retry.
            synced = false;
        }
        if (!synced || !alive || !self->owns(token))
            co_return;
        // Clears the flag only for the record this write produced: if the reply had version 8 and
        // version 9 is shown by now, the flag is left as it is.
        const std::optional<PushQuietHoursState> now = self->shown();
        // A write started meanwhile owns the flags now.
        if (now && !now->saving && now->preference.version == updated->version)
            self->setValue(settled(now->preference, false));
        co_return;
    }

    // `before` was not saving, so this also lifts the block on new writes.
    self->setValue(*before);
    if (isVersionConflict(failure)) {
        std::optional<PushPreference> fresh;
        try {
            fresh = co_await repository->fetch(token);
        } catch (...) {
            // No fresh copy: the earlier value stays and the conflict is rethrown below.
        }
        if (fresh && alive && self->owns(token))
            self->setValue(settled(*fresh, before->syncPending));
    }
    // Rethrown even when a fresh record was published, since the requested change itself was not
    // saved.
    std::rethrow_exception(failure);
}

QCoro::Task<> PushQuietHoursController::retrySync()
{
    return sync(std::static_pointer_cast<PushQuietHoursController>(shared_from_this()));
}

QCoro::Task<> PushQuietHoursController::sync(std::shared_ptr<PushQuietHoursController> self)
{
    const auto alive = self->lifetime();
    const std::optional<PushQuietHoursState> current = self->shown();
    if (!current || !self->m_token || !self->owns(*self->m_token))
        co_return;
    const CancellationToken token = *self->m_token;
    // Noted before the wait: if a save moves the record from version 5 to 6 meanwhile, this retry
    // must not clear the flag that belongs to the newer record.
    const qint64 version = current->preference.version;
    const std::shared_ptr<PushQuietHoursSync> hook = self->ref().read(pushQuietHoursSyncProvider);
    try {
        co_await hook->syncIfConnected();
    } catch (...) {
        // The failure is not passed on; a caller can tell from `syncPending`, which stays as it
        // was.
        co_return;
    }
    if (!alive || !self->owns(token))
        co_return;
    const std::optional<PushQuietHoursState> now = self->shown();
    if (now && !now->saving && now->preference.version == version)
        self->setValue(settled(now->preference, false));
}

} // namespace orvat
