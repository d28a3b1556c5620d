/*
 * Puts a silent, scriptable player under the real voice playback controller. The player notes its
 * commands in one ordered list and reports play, pause and completion on a state stream, which is
 * how the controller can learn of them. A test keeps its own pointer to the player, steers it
 * through failingSchemes and finish(), and reads back what it was told. The controller can be
 * built directly or handed to a page through the provider override.
 */
#pragma once

#include "app/services/voice/im_voice_audio_player.h"
#include "app/services/voice/im_voice_playback_controller.h"
#include "app/services/voice/im_voice_playback_factory.h"

#include <QSet>
#include <QStringList>
#include <chrono>
#include <memory>

namespace orvat::test {

// An audio player without sound: it plays what it is given at once, except
// sources whose scheme a test marks as failing, and finishes when told.
class FakeVoicePlayer final : public ImVoiceAudioPlayer
{
public:
    static constexpr std::chrono::milliseconds kDuration{4000};

    // "stop", "load:<url>", "play", "pause", in order.
    QStringList calls;
    // Looked up at each load, so a change affects later loads and not a source already set. QUrl
    // gives schemes in lower case, so entries must be lower case too.
    QSet<QString> failingSchemes;
    bool playing = false;

    QStringList loads() const
    {
        QStringList urls;
        for (const QString &call : calls) {
            if (call.startsWith(QStringLiteral("load:")))
                urls.append(call.mid(5));
        }
        return urls;
    }
    // The voice message ran to its end.
    void finish()
    {
        // Set before the event goes out, so a listener that asks isPlaying() already sees the end.
        playing = false;
        m_states.add({false, Processing::completed, kDuration});
    }

    QCoro::Task<> setSource(QUrl source) override
    {
        // Noted before the scheme check, so a refused source still shows in loads(). The exception
        // reaches the caller when it awaits the task.
        calls.append(QStringLiteral("load:") + source.toString());
        if (failingSchemes.contains(source.scheme()))
            throw ImVoicePlayerException(QStringLiteral("no_audio_output"),
                                         QStringLiteral("No audio output device"));
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls.append(QStringLiteral("play"));
        playing = true;
        m_states.add({true, Processing::ready, kDuration});
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls.append(QStringLiteral("pause"));
        playing = false;
        m_states.add({false, Processing::ready, kDuration});
        co_return;
    }
    QCoro::Task<> stop() override
    {
        // Sends no state, unlike play() and pause(), so the idle state a test sees after a stop
        // has to come from the controller.
        calls.append(QStringLiteral("stop"));
        playing = false;
        co_return;
    }
    void dispose() override {}

    bool isPlaying() const override { return playing; }
    std::chrono::milliseconds position() const override { return {}; }
    std::optional<std::chrono::milliseconds> duration() const override { return kDuration; }
    Stream<PlayerState> states() const override { return m_states.stream(); }
    Stream<std::chrono::milliseconds> positions() const override { return m_positions.stream(); }
    Stream<ImVoicePlayerException> errors() const override { return m_errors.stream(); }

private:
    StreamController<PlayerState> m_states;
    StreamController<std::chrono::milliseconds> m_positions;
    // Nothing is added to this stream or to the positions; a failing source is reported by the
    // exception from setSource() alone.
    StreamController<ImVoicePlayerException> m_errors;
};

class SilentAudioSession final : public ImVoiceAudioSession
{
public:
    QCoro::Task<> configureForMusic() override { co_return; }
};

inline std::shared_ptr<ImVoicePlaybackController>
fakeVoiceController(std::shared_ptr<FakeVoicePlayer> player,
                    std::shared_ptr<ImMessageSoundAudioGuard> audio)
{
    // The factory hands out the same player each time, so the test's pointer stays the one in use.
    return ImVoicePlaybackController::create(
        [player] { return player; }, std::make_shared<SilentAudioSession>(), std::move(audio));
}

// The chat page's playback controller over `player`, as the provider makes it.
inline Override fakeVoiceControllerOverride(std::shared_ptr<FakeVoicePlayer> player)
{
    return imVoicePlaybackControllerProvider.overrideWith([player](Ref &ref) {
        auto controller = fakeVoiceController(player, ref.read(imMessageSoundAudioGuardProvider));
        // The lambda's copy keeps the controller alive until the provider goes, and then disposes
        // it.
        ref.onDispose([controller] { controller->dispose(); });
        return controller;
    });
}

} // namespace orvat::test
