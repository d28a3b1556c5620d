/*
 * Turns a social event into a sound, a request for a desktop notification, or nothing. A call
 * loads the sound switch and the quiet hours, checks them, asks for permission and checks again,
 * because things may change during a wait. It then passes the throttle, and the foreground state
 * seen at the start picks between playing and telling the caller to notify.
 */
#include "social_message_alert.h"

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/app_foreground_state.h"
#include "app/session/session_store.h"
#include "framework/async/with_timeout.h"
#include "im_message_sound_player.h"
#include "im_message_sound_rules.h"
#include "im_message_sound_sources.h"

namespace orvat {

namespace {

constexpr std::chrono::seconds kSettingsLimit{3};

bool switchedOn(const AsyncValue<bool> &state)
{
    return !state.isLoading() && !state.hasError() && state.valueOrNull() &&
           *state.valueOrNull() == true;
}

} // namespace

SocialMessageAlert::SocialMessageAlert(Ref ref)
    : m_ref(std::move(ref))
{}

std::shared_ptr<SocialMessageAlert> makeSocialMessageAlert(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    auto alert = std::make_shared<SocialMessageAlert>(ref);
    // Weak, because an owning pointer to itself would keep the object alive for good.
    alert->m_self = alert;
    return alert;
}

QCoro::Task<std::optional<bool>> SocialMessageAlert::notify(QString category,
                                                            std::function<bool()> isCurrent)
{
    // The coroutine owns the object while it is suspended, even if the provider is rebuilt
    // meanwhile. m_self is set in makeSocialMessageAlert, so notify may be called only on an
    // object made there.
    return notifyFor(m_self.lock(), std::move(category), std::move(isCurrent));
}

QCoro::Task<std::optional<bool>>
SocialMessageAlert::notifyFor(std::shared_ptr<SocialMessageAlert> self, QString category,
                              std::function<bool()> isCurrent)
{
    const Ref ref = self->m_ref;
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    const std::shared_ptr<MessageAlertDiagnostics> diagnostics =
        ref.read(messageAlertDiagnosticsProvider);
    // Taken before the first wait, so the results recorded below carry the epoch in which the call
    // began.
    const qint64 epoch = diagnostics->epoch();
    const bool foreground = ref.read(imMessageSoundLifecycleProvider);

    // Both held while they load, so neither ends before it is read.
    const ProviderSubscription soundHold =
        ref.container().listen(imMessageSoundSwitchProvider, [](const AsyncValue<bool> &) {});
    const ProviderSubscription quietHold = ref.container().listen(
        imMessageSoundQuietHoursProvider, [](const AsyncValue<std::optional<PushPreference>> &) {});
    const SharedTask<bool> soundLoad = ref.read(imMessageSoundSwitchProvider.future());
    co_await withTimeout(soundLoad, kSettingsLimit, *clock);
    const SharedTask<std::optional<PushPreference>> quietLoad =
        ref.read(imMessageSoundQuietHoursProvider.future());
    co_await withTimeout(quietLoad, kSettingsLimit, *clock);

    // The outcome depends on the foreground seen at the start, so a call during which it flipped
    // is dropped rather than answered for the wrong state.
    if (!isCurrent() || ref.read(imMessageSoundLifecycleProvider) != foreground)
        co_return std::nullopt;
    const AsyncValue<std::optional<PushPreference>> quiet =
        ref.read(imMessageSoundQuietHoursProvider);
    const std::optional<PushPreference> *preference = quiet.valueOrNull();
    const bool friendCategory = category == QLatin1String("friend");
    // The pointer is null when no value is loaded, and the optional behind it is empty when the
    // account has no preference; both must be ruled out before the preference is read.
    if (quiet.isLoading() || quiet.hasError() || !preference || !*preference ||
        isMessageSoundQuietTime(**preference, clock->nowUtc()) ||
        !(friendCategory ? (*preference)->friendRequestNotificationsEnabled
                        : (*preference)->groupAffairsNotificationsEnabled)) {
        diagnostics->record(MessageAlertResult::preferencesSuppressed, epoch);
        co_return std::nullopt;
    }
    if (!switchedOn(ref.read(imMessageSoundSwitchProvider)))
        co_return false;

    const MessageSoundPermission permission = ref.read(imMessageSoundPermissionProvider);
    const bool permitted = co_await permission();
    if (!permitted)
        co_return std::nullopt;
    // The permission may take a while. Any difference in the quiet-hours state drops the alert,
    // even one that would still allow it.
    if (!isCurrent() || ref.read(imMessageSoundLifecycleProvider) != foreground ||
        !(ref.read(imMessageSoundQuietHoursProvider) == quiet))
        co_return std::nullopt;
    if (!switchedOn(ref.read(imMessageSoundSwitchProvider)))
        co_return false;

    const std::chrono::nanoseconds now = clock->monotonic();
    // No wait lies between this test and the stamp, so overlapping calls cannot both pass. After
    // an alert at 10.0 s, a call at 10.4 s is refused and leaves the stamp alone, and one at 11.0
    // s passes.
    if (self->m_lastAlert && now - *self->m_lastAlert < kThrottle)
        co_return false;
    // Stamped before the outcome is known: a background notification or a failed playback uses up
    // the second as well.
    self->m_lastAlert = now;

    if (!foreground)
        co_return true;
    try {
        const std::shared_ptr<ImMessageSoundPlayer> player = ref.read(imMessageSoundPlayerProvider);
        co_await player->play();
    } catch (...) {
        diagnostics->record(MessageAlertResult::playbackFailed, epoch);
        co_return std::nullopt;
    }
    // Records the request, not a sound heard: the player also returns normally when it keeps quiet
    // for a voice message.
    diagnostics->record(MessageAlertResult::playbackRequested, epoch);
    co_return false;
}

} // namespace orvat
