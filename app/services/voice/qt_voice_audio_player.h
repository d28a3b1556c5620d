#pragma once

#include "im_voice_audio_player.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QMediaPlayer;

namespace orvat {

// The voice audio player over QMediaPlayer and QAudioOutput. Without an audio
// output device setSource() fails with code "no_audio_output" and no Qt
// player is ever made (Qt's players crash without any device).
class QtVoiceAudioPlayer final : public QObject,
                                 public ImVoiceAudioPlayer,
                                 public std::enable_shared_from_this<QtVoiceAudioPlayer>
{
    Q_OBJECT
public:
    // How long a source may take to load.
    static constexpr std::chrono::seconds kLoadLimit{15};

    QtVoiceAudioPlayer();
    ~QtVoiceAudioPlayer() override;

    QCoro::Task<> setSource(QUrl source) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    void dispose() override;

    bool isPlaying() const override;
    std::chrono::milliseconds position() const override;
    std::optional<std::chrono::milliseconds> duration() const override;

    Stream<PlayerState> states() const override { return m_states.stream(); }
    Stream<std::chrono::milliseconds> positions() const override { return m_positions.stream(); }
    Stream<ImVoicePlayerException> errors() const override { return m_errors.stream(); }

private:
    using Self = std::shared_ptr<QtVoiceAudioPlayer>;

    QMediaPlayer *ensurePlayer();
    PlayerState stateNow() const;
    static QCoro::Task<> load(Self self, QUrl source);

    QPointer<QMediaPlayer> m_player;
    bool m_disposed = false;
    StreamController<PlayerState> m_states;
    StreamController<std::chrono::milliseconds> m_positions;
    StreamController<ImVoicePlayerException> m_errors;
};

} // namespace orvat
