/*
 * Supplies the message alerts' quiet hours from the push holder. The read task watches the session
 * identity and a narrowed view of the holder's state, then returns the preference at once,
 * rethrows the holder's error, or waits for its load. The overrides install that task together
 * with a reload callback for the alerts.
 */
#include "push_quiet_hours_alert_source.h"

#include "app/services/message_sound/im_message_sound_sources.h"
#include "app/session/session_store.h"
#include "push_quiet_hours_controller.h"

namespace orvat {

namespace {

// Only what the alerts read: a reload or a failure, or the confirmed
// preference. The saving flags are left out on purpose.
AsyncValue<PushPreference> confirmedPreference(const AsyncValue<PushQuietHoursState> &state)
{
    // Loading is tested first, so a state that is reloading counts as loading whatever else it
    // still carries.
    if (state.isLoading())
        return AsyncValue<PushPreference>::loading();
    if (state.hasError())
        return AsyncValue<PushPreference>::error(state.error());
    if (const PushQuietHoursState *value = state.valueOrNull())
        return AsyncValue<PushPreference>::data(value->preference);
    return AsyncValue<PushPreference>::loading();
}

void reloadPushQuietHours(const Ref &ref)
{
    // The holder is dropped so that its record is fetched again, and the alerts' provider so that
    // its own failed result goes too.
    ref.invalidate(pushQuietHoursProvider);
    ref.invalidate(imMessageSoundQuietHoursProvider);
}

MessageSoundQuietHoursReload pushQuietHoursReload(Ref &)
{
    return reloadPushQuietHours;
}

} // namespace

QCoro::Task<std::optional<PushPreference>> readConfirmedQuietHours(Ref ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    // A missing, empty or blank user id ends here, before the holder is watched, so the holder's
    // signed-out error does not reach the alerts.
    if (identity.userId.value_or(QString()).trimmed().isEmpty())
        co_return std::nullopt;
    const AsyncValue<PushPreference> confirmed =
        ref.watch(pushQuietHoursProvider.select(confirmedPreference));
    if (const PushPreference *preference = confirmed.valueOrNull())
        co_return *preference;
    if (confirmed.hasError())
        std::rethrow_exception(confirmed.error());
    // The holder's load: this rebuilds when it settles.
    const SharedTask<PushQuietHoursState> loading = ref.read(pushQuietHoursProvider.future());
    const PushQuietHoursState loaded = co_await loading;
    co_return loaded.preference;
}

std::vector<Override> pushQuietHoursAlertSources()
{
    return {
        imMessageSoundQuietHoursProvider.overrideWith(readConfirmedQuietHours),
        imMessageSoundQuietHoursReloadProvider.overrideWith(pushQuietHoursReload),
    };
}

} // namespace orvat
