/*
 * Plays a sound for incoming messages when settings and app state allow it. build() subscribes to
 * the events and to the states that can silence a sound; onEvent() filters, drops repeats and
 * makes the quick checks, then spawns play() for those that have to be awaited. An attempt can
 * outlast the conditions it began under, so it carries a Check: m_generation identifies the build,
 * and m_interruption moves when the switch changes, the app leaves the foreground or the
 * connection is not up. stillValid() compares both after a wait.
 */
#include "im_message_sound_coordinator.h"

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_message_list.h"
#include "app/services/im/app_foreground_state.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "im_message_sound_player.h"
#include "im_message_sound_rules.h"
#include "im_message_sound_sources.h"

namespace orvat {

namespace {

constexpr std::chrono::seconds kQuietHoursRetry{10};

void stopQuietly(const std::shared_ptr<ImMessageSoundPlayer> &player)
{
    try {
        player->stop();
    } catch (...) {
        // A sound that will not stop must not fail what silences it.
    }
}

// The value the switch has loaded; none while it has none or failed.
std::optional<bool> loadedSwitch(const AsyncValue<bool> *state)
{
    // A value kept beside an error counts as none, so a failed switch does not pass for one that
    // is on.
    if (!state || state->hasError() || !state->hasValue())
        return std::nullopt;
    return *state->valueOrNull();
}

} // namespace

bool ImMessageSoundCoordinator::build()
{
    // Taking a new number makes attempts and events of the previous build stale.
    const quint64 generation = ++m_generation;
    const Ref r = ref();
    const SessionIdentity identity = r.watch(sessionIdentityProvider);
    const std::shared_ptr<ImMessageSoundPlayer> player = r.watch(imMessageSoundPlayerProvider);
    const Stream<ImEvent> events = r.watch(imMessageSoundEventsProvider);

    // Each build starts with no remembered messages and no retry delay, and silences whatever the
    // last one was playing.
    m_order.clear();
    m_keys.clear();
    m_retryAfter.reset();
    stopQuietly(player);

    r.listen(imMessageSoundSwitchProvider,
             [this, player](const AsyncValue<bool> *previous, const AsyncValue<bool> &next) {
                 const std::optional<bool> now = loadedSwitch(&next);
                 // Compares loaded values, not states: a reload that keeps true interrupts
                 // nothing, while true followed by an error does.
                 if (loadedSwitch(previous) == now)
                     return;
                 ++m_interruption;
                 // Having no value also differs from true, so a switch that is lost stops the
                 // sound just as one turned off.
                 if (now != true)
                     stopQuietly(player);
             });
    r.listen(imMessageSoundLifecycleProvider, [this, player](const bool *, const bool &foreground) {
        if (!foreground) {
            ++m_interruption;
            stopQuietly(player);
        }
    });
    r.listen(imMessageSoundConnectionStateProvider,
             [this, player](const ImConnectionState *, const ImConnectionState &state) {
                 if (state != ImConnectionState::connected) {
                     ++m_interruption;
                     stopQuietly(player);
                 }
             });
    // The callback is empty because the subscription is all that is wanted here; play() reads the
    // quiet hours itself.
    if (identity.userId && !identity.userId->isEmpty())
        r.listen(imMessageSoundQuietHoursProvider,
                 [](const AsyncValue<std::optional<PushPreference>> &) {});

    m_events = events.listen([this, r, generation, identity](
                                 const ImEvent &event) { onEvent(event, r, generation, identity); },
                             [](std::exception_ptr) {});
    r.onDispose([this, generation, player] {
        // Advances the number just while this build is still the current one, so a late disposal
        // does not make a newer build's attempts stale.
        if (m_generation == generation)
            ++m_generation;
        m_events.cancel();
        stopQuietly(player);
    });
    return true;
}

bool ImMessageSoundCoordinator::remember(const QString &key)
{
    if (m_keys.contains(key))
        return false;
    m_keys.insert(key);
    m_order.push_back(key);
    // The set answers lookups and the queue remembers arrival order. One key past the limit pushes
    // out the oldest, and a repeated key does not move back in the queue.
    if (int(m_order.size()) > kRememberedKeys) {
        m_keys.remove(m_order.front());
        m_order.pop_front();
    }
    return true;
}

void ImMessageSoundCoordinator::record(const Ref &ref, MessageAlertResult result,
                                       qint64 epoch) const
{
    ref.read(messageAlertDiagnosticsProvider)->record(result, epoch);
}

void ImMessageSoundCoordinator::onEvent(const ImEvent &event, const Ref &ref, quint64 generation,
                                        const SessionIdentity &identity)
{
    if (generation != m_generation)
        return;
    const auto *received = std::get_if<ImMessageReceived>(&event);
    if (!received || !received->message || !isIncomingMessageSoundCandidate(*received->message))
        return;
    const ImMessagePtr &message = received->message;
    // The conversation is part of the key, so equal message identities in two chats stay apart.
    // The key is stored before the checks: a message refused now stays silent if it is delivered
    // again.
    if (!remember(message->conversationKey.value() + QLatin1Char('|') +
                  imMessageIdentity(*message)))
        return;
    // Read once and passed along, so everything this attempt records carries the epoch in which
    // the message arrived.
    const qint64 epoch = ref.read(messageAlertDiagnosticsProvider)->epoch();
    if (!canPlay(ref, generation, identity, epoch))
        return;
    // play() is handed the lifetime token next to the raw pointer, and the Check takes
    // m_interruption as it stands now.
    spawn(play(lifetime(), this, Check{ref, generation, identity, m_interruption, epoch}, message),
          QStringLiteral("im.message_sound"), ref.read(loggerProvider));
}

bool ImMessageSoundCoordinator::canPlay(const Ref &ref, quint64 generation,
                                        const SessionIdentity &identity, qint64 diagnosticEpoch)
{
    // An attempt from a past build or another identity ends without a diagnostic record.
    if (generation != m_generation || ref.read(sessionIdentityProvider) != identity)
        return false;
    std::optional<MessageAlertResult> refusal;
    const AsyncValue<bool> sound = ref.read(imMessageSoundSwitchProvider);
    // The first refusal that applies is the one recorded: with the switch off and the connection
    // down, it is soundDisabled. A switch that is reloading counts as unavailable even if it still
    // holds a value.
    if (sound.isLoading() || sound.hasError() || !sound.hasValue())
        refusal = MessageAlertResult::preferencesUnavailable;
    else if (*sound.valueOrNull() != true)
        refusal = MessageAlertResult::soundDisabled;
    else if (!ref.read(imMessageSoundLifecycleProvider))
        refusal = MessageAlertResult::foregroundSuppressed;
    else if (ref.read(imMessageSoundConnectionStateProvider) != ImConnectionState::connected)
        refusal = MessageAlertResult::notConnected;
    if (refusal) {
        record(ref, *refusal, diagnosticEpoch);
        return false;
    }
    // A missing user id or another step of the session refuses without a record.
    return identity.userId && !identity.userId->isEmpty() &&
           ref.read(sessionStoreProvider).nextStep == QStringLiteral("entry_home");
}

bool ImMessageSoundCoordinator::stillValid(const Check &check)
{
    // Comparing the count catches changes that have been undone. If the connection drops and
    // returns during a wait, the state reads connected again, but the count has gone from, say, 3
    // to 4. Tested first, it also keeps an interrupted attempt from recording a refusal.
    return check.interruption == m_interruption &&
           canPlay(check.ref, check.generation, check.identity, check.diagnosticEpoch);
}

QCoro::Task<> ImMessageSoundCoordinator::play(NotifierLifetime alive,
                                              ImMessageSoundCoordinator *self, Check check,
                                              ImMessagePtr message)
{
    const Ref ref = check.ref;
    const std::shared_ptr<MessageAlertDiagnostics> diagnostics =
        ref.read(messageAlertDiagnosticsProvider);
    const qint64 epoch = check.diagnosticEpoch;
    std::shared_ptr<ImMessageSoundPlayer> player;
    try {
        const std::shared_ptr<Clock> clock = ref.read(clockProvider);

        // A failed quiet-hours load is tried again, at most every 10 seconds.
        const AsyncValue<std::optional<PushPreference>> quiet =
            ref.read(imMessageSoundQuietHoursProvider);
        if (quiet.hasError() && !quiet.isLoading()) {
            const std::chrono::nanoseconds now = clock->monotonic();
            if (!self->m_retryAfter || now >= *self->m_retryAfter) {
                // Set before the reload so that a burst of messages asks once: after a try at 100
                // s on the monotonic clock, the next is possible from 110 s.
                self->m_retryAfter = now + kQuietHoursRetry;
                const MessageSoundQuietHoursReload reload =
                    ref.read(imMessageSoundQuietHoursReloadProvider);
                reload(ref);
            }
        }
        const bool allowed = co_await allowIncomingMessageAlert(ref, message);
        // The lifetime is tested first, because self may be gone after a wait and must not be
        // touched then.
        if (!alive || !self->stillValid(check))
            co_return;

        const MessageSoundPermission permission = ref.read(imMessageSoundPermissionProvider);
        const bool permitted = co_await permission();
        if (!alive)
            co_return;
        // A denial is recorded before the validity check, so it is noted even if the attempt was
        // interrupted meanwhile.
        if (!permitted) {
            diagnostics->record(MessageAlertResult::permissionDenied, epoch);
            co_return;
        }
        // Asking for permission was a second wait, so the same conditions are checked once more.
        if (!self->stillValid(check))
            co_return;
        // The permission may have taken a while: the settings are read again.
        if (!allowed || !incomingMessageAlertAllowedNow(ref, *message, clock->nowUtc())) {
            diagnostics->record(MessageAlertResult::preferencesSuppressed, epoch);
            co_return;
        }
        player = ref.read(imMessageSoundPlayerProvider);
    } catch (...) {
        // Settings that cannot be read never sound; a check of a build that
        // has passed ends silently.
        if (alive && check.generation == self->m_generation)
            diagnostics->record(MessageAlertResult::preferencesUnavailable, epoch);
        co_return;
    }
    // A separate block, so a player failure is not recorded as unreadable settings. It no longer
    // uses self; the player and diagnostics are held by shared_ptr and outlast the wait.
    try {
        co_await player->play();
        diagnostics->record(MessageAlertResult::playbackRequested, epoch);
    } catch (...) {
        diagnostics->record(MessageAlertResult::playbackFailed, epoch);
    }
}

} // namespace orvat
