/*
 * Decides whether an incoming message may alert, from the quiet hours, the group-message switch
 * and the mute state of its conversation. allowIncomingMessageAlert waits for the loads and then
 * hands over to the synchronous incomingMessageAlertAllowedNow, which reads the providers again
 * and so judges the settings as they stand after the waits. The helpers pick the group or the
 * friend mute provider by the kind of conversation.
 */
#include "im_message_sound_rules.h"

#include "app/core/platform/platform_providers.h"
#include "framework/async/with_timeout.h"
#include "im_message_sound_mutes.h"
#include "im_message_sound_sources.h"

#include <QTimeZone>

namespace orvat {

namespace {

constexpr std::chrono::seconds kSettingsLimit{3};

// The local time of the preference's zone; none for a zone this system
// does not know.
std::optional<QTime> localTime(const QString &zone, const QDateTime &now)
{
    const QDateTime utc = now.toUTC();
    // A fixed offset of eight hours, which needs no time zone data on the system: 20:30 UTC
    // becomes 04:30, with the change of date dropped by time().
    if (zone == QLatin1String("Asia/Shanghai"))
        return utc.addSecs(8 * 3600).time();
    if (zone == QLatin1String("UTC") || zone == QLatin1String("Etc/UTC"))
        return utc.time();
    const QTimeZone timeZone(zone.toUtf8());
    if (!timeZone.isValid())
        return std::nullopt;
    return utc.toTimeZone(timeZone).time();
}

// A value carried along during a reload or beside an error does not count as settled.
template <typename T> bool isSettled(const AsyncValue<T> &state)
{
    return !state.isLoading() && !state.hasError() && state.hasValue();
}

SharedTask<bool> muteFuture(const Ref &ref, const ImConversationKey &key)
{
    return key.kind == ImConversationKind::group
               ? ref.read(imMessageSoundGroupMutedProvider(key.targetId).future())
               : ref.read(imMessageSoundFriendMutedProvider(key.targetId).future());
}

// Keeps the conversation's mute lookup loaded while a check reads it.
ProviderSubscription holdMute(const Ref &ref, const ImConversationKey &key)
{
    const auto ignore = [](const AsyncValue<bool> &) {};
    return key.kind == ImConversationKind::group
               ? ref.container().listen(imMessageSoundGroupMutedProvider(key.targetId), ignore)
               : ref.container().listen(imMessageSoundFriendMutedProvider(key.targetId), ignore);
}

AsyncValue<bool> muteState(const Ref &ref, const ImConversationKey &key)
{
    return key.kind == ImConversationKind::group
               ? ref.read(imMessageSoundGroupMutedProvider(key.targetId))
               : ref.read(imMessageSoundFriendMutedProvider(key.targetId));
}

} // namespace

bool isMessageSoundQuietTime(const PushPreference &preference, const QDateTime &now)
{
    switch (preference.quietMode) {
    case PushQuietMode::disabled:
        return false;
    case PushQuietMode::allDay:
        return true;
    case PushQuietMode::scheduled:
        break;
    }
    if (!preference.quietStartMinute || !preference.quietEndMinute ||
        *preference.quietStartMinute == *preference.quietEndMinute)
        return true;
    const std::optional<QTime> local = localTime(preference.timezone, now);
    if (!local)
        return true;
    const int minute = local->hour() * 60 + local->minute();
    const int start = *preference.quietStartMinute;
    const int end = *preference.quietEndMinute;
    // The end is exclusive: with 540 to 1080 (09:00 to 18:00), minute 540 is quiet and minute 1080
    // is not.
    if (start < end)
        return start <= minute && minute < end;
    // Across midnight either side is enough: with 1320 to 420 (22:00 to 07:00), 23:00 is 1380 and
    // passes the first test, 06:59 is 419 and passes the second, and 07:00 is 420 and passes
    // neither.
    return minute >= start || minute < end;
}

bool incomingMessageAlertAllowedNow(const Ref &ref, const ImMessage &message,
                                    std::optional<QDateTime> now)
{
    const AsyncValue<std::optional<PushPreference>> quietHours =
        ref.read(imMessageSoundQuietHoursProvider);
    // The loaded value is itself optional, so a load that succeeded without finding a preference
    // refuses the alert too.
    if (!isSettled(quietHours) || !quietHours.value())
        return false;
    const PushPreference &preference = *quietHours.value();
    const QDateTime at = now ? *now : ref.read(clockProvider)->nowUtc();
    if (isMessageSoundQuietTime(preference, at))
        return false;
    const bool group = message.conversationKey.kind == ImConversationKind::group;
    if (group && !preference.groupMessageNotificationsEnabled)
        return false;
    const AsyncValue<bool> muted = muteState(ref, message.conversationKey);
    return isSettled(muted) && muted.value() == false;
}

QCoro::Task<bool> allowIncomingMessageAlert(Ref ref, ImMessagePtr message)
{
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    // Held to the end of the call: the provider disposes itself without listeners, and the quiet
    // hours are read again after the mute wait.
    const ProviderSubscription quietHoursHeld = ref.container().listen(
        imMessageSoundQuietHoursProvider, [](const AsyncValue<std::optional<PushPreference>> &) {});
    const SharedTask<std::optional<PushPreference>> quietHours =
        ref.read(imMessageSoundQuietHoursProvider.future());
    co_await withTimeout(quietHours, kSettingsLimit, *clock);
    // Started after the quiet hours have loaded, so their failure causes no mute lookup. The
    // limits add up: the two waits can take nearly 6 seconds together.
    const ProviderSubscription muteHeld = holdMute(ref, message->conversationKey);
    const SharedTask<bool> muted = muteFuture(ref, message->conversationKey);
    co_await withTimeout(muted, kSettingsLimit, *clock);
    co_return incomingMessageAlertAllowedNow(ref, *message);
}

bool messageSoundSwitchOn(const Ref &ref)
{
    const AsyncValue<bool> sound = ref.read(imMessageSoundSwitchProvider);
    return isSettled(sound) && sound.value();
}

} // namespace orvat
