#pragma once

#include "framework/async/stream.h"
#include "im_message_sound_audio_guard.h"
#include "im_voice_audio_player.h"
#include "im_voice_playback.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// Plays one voice message at a time for the conversation page, from its
// local file or its https URL. A toggle of the message playing pauses it, of
// the paused one resumes it, of another one starts that one at once; late
// steps and player events of a superseded call change nothing. While a voice
// message loads, plays or is paused it holds a lease of the audio guard, so
// no message alert sounds over it.
class ImVoicePlaybackController final
    : public std::enable_shared_from_this<ImVoicePlaybackController>
{
    struct Token
    {
    };

public:
    using PlayerFactory = std::function<std::shared_ptr<ImVoiceAudioPlayer>()>;

    static std::shared_ptr<ImVoicePlaybackController>
    create(PlayerFactory createPlayer, std::shared_ptr<ImVoiceAudioSession> session,
           std::shared_ptr<ImMessageSoundAudioGuard> audio);
    ImVoicePlaybackController(Token, PlayerFactory createPlayer,
                              std::shared_ptr<ImVoiceAudioSession> session,
                              std::shared_ptr<ImMessageSoundAudioGuard> audio);

    const ImVoicePlaybackState &state() const { return m_state; }
    // Every published state, in order.
    Stream<ImVoicePlaybackState> states() const { return m_states.stream(); }

    // Pauses, resumes or starts `voice` under `messageKey`. Fails with
    // ImVoiceUnavailableError (state unchanged) when it has no playable
    // source, or ImVoicePlaybackException once every source failed (the
    // failed state published first).
    QCoro::Task<> toggle(QString messageKey, ImVoiceContent voice);
    // Stops and returns to idle.
    QCoro::Task<> stop();
    // Stops listening and releases the player; once.
    void dispose();

private:
    using Self = std::shared_ptr<ImVoicePlaybackController>;

    ImVoiceAudioPlayer &player();
    void publish(ImVoicePlaybackState state);
    void releaseAudio();
    bool isCurrent(quint64 token) const { return !m_disposed && token == m_generation; }
    void onPlayerState(const ImVoiceAudioPlayer::PlayerState &event);
    void onPosition(std::chrono::milliseconds position);
    void onError();

    static QCoro::Task<> toggleFor(Self self, QString messageKey, ImVoiceContent voice);
    // False when a later call took over meanwhile (the lease given back).
    static QCoro::Task<bool> holdAudio(Self self, quint64 token);
    static QCoro::Task<> start(Self self, QList<QUrl> sources, quint64 token);
    static QCoro::Task<> stopFor(Self self);

    PlayerFactory m_createPlayer;
    std::shared_ptr<ImVoiceAudioSession> m_session;
    std::shared_ptr<ImMessageSoundAudioGuard> m_audio;
    std::optional<ImMessageSoundAudioLease> m_lease;
    std::shared_ptr<ImVoiceAudioPlayer> m_player;
    std::vector<StreamSubscription> m_subscriptions;
    quint64 m_generation = 0;
    bool m_disposed = false;
    // True while a new source is being prepared: player events are ignored.
    bool m_switching = false;
    ImVoicePlaybackState m_state;
    StreamController<ImVoicePlaybackState> m_states;
};

} // namespace orvat
