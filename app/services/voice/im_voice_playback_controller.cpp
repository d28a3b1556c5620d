/*
 * Drives one audio player through load, play, pause and stop, and publishes a state for each step.
 * toggle() resolves the sources, takes a new generation number, obtains the audio lease and lets
 * start() try the sources in order. After a wait, the steps compare their number with the current
 * generation, so a call overtaken by a newer toggle(), stop() or dispose() ends quietly. Player
 * events feed the same state, except while m_switching is set.
 */
#include "im_voice_playback_controller.h"

namespace orvat {

std::shared_ptr<ImVoicePlaybackController>
ImVoicePlaybackController::create(PlayerFactory createPlayer,
                                  std::shared_ptr<ImVoiceAudioSession> session,
                                  std::shared_ptr<ImMessageSoundAudioGuard> audio)
{
    // Token is private, so outside code must come through create(); the shared ownership made here
    // is what shared_from_this() needs.
    return std::make_shared<ImVoicePlaybackController>(Token{}, std::move(createPlayer),
                                                       std::move(session), std::move(audio));
}

ImVoicePlaybackController::ImVoicePlaybackController(
    Token, PlayerFactory createPlayer, std::shared_ptr<ImVoiceAudioSession> session,
    std::shared_ptr<ImMessageSoundAudioGuard> audio)
    : m_createPlayer(std::move(createPlayer))
    , m_session(std::move(session))
    , m_audio(std::move(audio))
{}

void ImVoicePlaybackController::publish(ImVoicePlaybackState state)
{
    if (m_disposed)
        return;
    m_state = std::move(state);
    // Loading, playing and paused keep the audio; idle and failed give it back.
    if (m_state.status == ImVoicePlaybackStatus::idle ||
        m_state.status == ImVoicePlaybackStatus::failed)
        releaseAudio();
    // Sent last, so the lease is already given back when listeners hear of idle or failed.
    m_states.add(m_state);
}

void ImVoicePlaybackController::releaseAudio()
{
    if (m_lease)
        std::exchange(m_lease, std::nullopt)->release();
}

QCoro::Task<bool> ImVoicePlaybackController::holdAudio(Self self, quint64 token)
{
    // Switching from one message to another publishes loading, which keeps the lease, so it is
    // reused here without interrupting others again.
    if (self->m_lease)
        co_return true;
    const ImMessageSoundAudioLease lease = co_await self->m_audio->acquire();
    // The wait may have let another call in; storing this lease regardless could overwrite the one
    // held or keep audio for a call that is over.
    if (!self->isCurrent(token) || self->m_lease) {
        lease.release();
        co_return self->isCurrent(token);
    }
    self->m_lease = lease;
    co_return true;
}

ImVoiceAudioPlayer &ImVoicePlaybackController::player()
{
    if (m_player)
        return *m_player;
    m_player = m_createPlayer();
    // A strong pointer in these listeners would let the controller's own subscriptions keep it
    // alive.
    const std::weak_ptr<ImVoicePlaybackController> weak = weak_from_this();
    m_subscriptions.push_back(m_player->errors().listen([weak](const ImVoicePlayerException &) {
        if (const auto self = weak.lock())
            self->onError();
    }));
    m_subscriptions.push_back(
        m_player->states().listen([weak](const ImVoiceAudioPlayer::PlayerState &event) {
            if (const auto self = weak.lock())
                self->onPlayerState(event);
        }));
    m_subscriptions.push_back(
        m_player->positions().listen([weak](const std::chrono::milliseconds &position) {
            if (const auto self = weak.lock())
                self->onPosition(position);
        }));
    return *m_player;
}

void ImVoicePlaybackController::onError()
{
    if (m_disposed || m_switching || !m_state.messageKey)
        return;
    publish(
        {m_state.messageKey, ImVoicePlaybackStatus::failed, m_state.position, m_state.duration});
}

void ImVoicePlaybackController::onPlayerState(const ImVoiceAudioPlayer::PlayerState &event)
{
    if (m_disposed || m_switching)
        return;
    // Reaching the end publishes idle, which also clears the key, so later position events are
    // dropped.
    if (event.processing == ImVoiceAudioPlayer::Processing::completed) {
        publish(ImVoicePlaybackState::idle());
        return;
    }
    if (!m_state.messageKey)
        return;
    // Playing or paused is asked of the player itself, not read from the event; an event without a
    // duration keeps the last known one.
    publish({m_state.messageKey,
             m_player->isPlaying() ? ImVoicePlaybackStatus::playing : ImVoicePlaybackStatus::paused,
             m_player->position(), event.duration.value_or(m_state.duration)});
}

void ImVoicePlaybackController::onPosition(std::chrono::milliseconds position)
{
    if (m_disposed || m_switching || !m_state.messageKey)
        return;
    publish({m_state.messageKey, m_state.status, position,
             m_player->duration().value_or(m_state.duration)});
}

QCoro::Task<> ImVoicePlaybackController::toggle(QString messageKey, ImVoiceContent voice)
{
    // The coroutine gets a strong reference, so the controller survives its waits even if the
    // caller lets go.
    return toggleFor(shared_from_this(), std::move(messageKey), std::move(voice));
}

QCoro::Task<> ImVoicePlaybackController::toggleFor(Self self, QString messageKey,
                                                   ImVoiceContent voice)
{
    if (self->m_disposed)
        co_return;
    ImVoiceAudioPlayer &player = self->player();
    // Loading and failed match neither branch below, so a toggle of the same key in those states
    // starts it afresh.
    const ImVoicePlaybackState current = self->m_state;
    if (current.messageKey == messageKey && current.status == ImVoicePlaybackStatus::playing) {
        co_await player.pause();
        co_return;
    }
    if (current.messageKey == messageKey && current.status == ImVoicePlaybackStatus::paused) {
        co_await player.play();
        co_return;
    }
    // Resolved before anything changes: a voice without sources throws while the current message
    // plays on.
    QList<QUrl> sources = resolveImVoicePlaybackSources(voice);
    if (sources.isEmpty())
        throw ImVoiceUnavailableError();

    // If message A took number 1 and B now takes 2, A's next isCurrent(1) is false and it stops
    // there.
    const quint64 token = ++self->m_generation;
    self->m_switching = true;
    self->publish({messageKey, ImVoicePlaybackStatus::loading, {}, {}});
    try {
        const bool held = co_await holdAudio(self, token);
        // m_switching is left alone, as it now belongs to the call that took over.
        if (!held)
            co_return;
        co_await start(self, std::move(sources), token);
    } catch (...) {
        // An error of an overtaken call is dropped, so it cannot mark the newer message as failed.
        if (!self->isCurrent(token))
            co_return;
        self->m_switching = false;
        self->publish(ImVoicePlaybackState::failed());
        throw;
    }
}

QCoro::Task<> ImVoicePlaybackController::start(Self self, QList<QUrl> sources, quint64 token)
{
    co_await self->m_session->configureForMusic();
    if (!self->isCurrent(token))
        co_return;
    QStringList attempts;
    for (const QUrl &source : std::as_const(sources)) {
        try {
            // toggleFor() has already created the player through player(), so the pointer is set.
            ImVoiceAudioPlayer &player = *self->m_player;
            co_await player.stop();
            if (!self->isCurrent(token))
                co_return;
            co_await player.setSource(source);
            if (!self->isCurrent(token))
                co_return;
            // Cleared before play(), or the event that reports playing would be ignored and the
            // state would stay at loading.
            self->m_switching = false;
            co_await player.play();
            co_return;
        } catch (...) {
            if (!self->isCurrent(token))
                co_return;
            // Events are shut out again while the next source is tried, so the page does not see
            // the failed attempt's leftovers.
            self->m_switching = true;
            attempts.append(summarizeImVoicePlaybackAttempt(std::current_exception(), source));
        }
    }
    // Reached only when no source played; toggleFor() publishes the failed state and passes this
    // on.
    throw ImVoicePlaybackException(attempts);
}

QCoro::Task<> ImVoicePlaybackController::stop()
{
    return stopFor(shared_from_this());
}

QCoro::Task<> ImVoicePlaybackController::stopFor(Self self)
{
    // Taken before the wait, so a start under way gives up at its next check.
    const quint64 token = ++self->m_generation;
    // An overtaken toggle does not reset this flag, so it has to be cleared here.
    self->m_switching = false;
    if (self->m_player)
        co_await self->m_player->stop();
    // A toggle made while the player was stopping keeps its own state instead of being set to
    // idle.
    if (self->isCurrent(token))
        self->publish(ImVoicePlaybackState::idle());
}

void ImVoicePlaybackController::dispose()
{
    if (m_disposed)
        return;
    // Set first, so events and steps still pending find the controller disposed and publish
    // nothing.
    m_disposed = true;
    ++m_generation;
    for (StreamSubscription &subscription : m_subscriptions)
        subscription.cancel();
    m_subscriptions.clear();
    if (m_player)
        m_player->dispose();
    // publish() does nothing once disposed, so the lease has to be given back directly.
    releaseAudio();
    m_states.close();
}

} // namespace orvat
