#pragma once

#include "framework/async/stream.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// An error of the audio player itself, with its code ("no_audio_output",
// "invalid_media", "network", "format", "access", "timeout", ...).
class ImVoicePlayerException : public std::runtime_error
{
public:
    ImVoicePlayerException(QString code, const QString &message);
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// The audio player of voice playback: one source at a time.
class ImVoiceAudioPlayer
{
public:
    enum class Processing { idle, loading, ready, completed };

    struct PlayerState
    {
        bool playing = false;
        Processing processing = Processing::idle;
        // The duration as this event knows it.
        std::optional<std::chrono::milliseconds> duration;
    };

    virtual ~ImVoiceAudioPlayer() = default;

    // Loads the source; fails with ImVoicePlayerException when it cannot be played.
    virtual QCoro::Task<> setSource(QUrl source) = 0;
    // Starts playing the loaded source; ends once it plays.
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual void dispose() = 0;

    virtual bool isPlaying() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::optional<std::chrono::milliseconds> duration() const = 0;

    virtual Stream<PlayerState> states() const = 0;
    virtual Stream<std::chrono::milliseconds> positions() const = 0;
    virtual Stream<ImVoicePlayerException> errors() const = 0;
};

// The platform's audio session, set up for music before voice plays.
class ImVoiceAudioSession
{
public:
    virtual ~ImVoiceAudioSession() = default;
    virtual QCoro::Task<> configureForMusic() = 0;
};

} // namespace orvat
