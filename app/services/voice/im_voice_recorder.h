#pragma once

#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/logging/logger.h"
#include "im_voice_media_validator.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;

// The recorder states this client uses.
enum class ImRecordingState { idle, recording, failed };

// The state side of the voice recorder, which the composer follows.
class ImVoiceRecorderEvents
{
public:
    virtual ~ImVoiceRecorderEvents() = default;
    // Broadcast; every change of state.
    virtual Stream<ImRecordingState> states() const = 0;
};

// The voice recorder the composer owns. This client records nothing: the
// recorder stays idle, and the composer only cancels and disposes it.
class ImVoiceRecorder : public ImVoiceRecorderEvents
{
public:
    virtual ImRecordingState state() const = 0;
    virtual QCoro::Task<> cancel() = 0;
    // Runs once; later calls share the first one's completion.
    virtual QCoro::Task<> dispose() = 0;
};

// The platform's audio recorder as the voice recorder drives it.
class ImPlatformAudioRecorder
{
public:
    virtual ~ImPlatformAudioRecorder() = default;
    // The platform's state names ("record", "pause", "stop", ...).
    virtual Stream<QString> stateChanges() const = 0;
    // Stops a recording and discards its file.
    virtual QCoro::Task<> cancel() = 0;
    virtual void dispose() = 0;
};

// The audio recorder plug-in. It reports no state changes; without the
// plug-in there is no recording to discard, so cancel() succeeds.
class ChannelAudioRecorder final : public ImPlatformAudioRecorder
{
public:
    explicit ChannelAudioRecorder(BinaryMessenger *messenger);

    Stream<QString> stateChanges() const override { return m_states.stream(); }
    QCoro::Task<> cancel() override;
    void dispose() override { m_states.close(); }

private:
    BinaryMessenger *m_messenger;
    StreamController<QString> m_states;
};

// The recorder over the platform's audio recorder. Cancel and clean-up run
// one after another on its own queue; a generation makes late steps of a
// superseded operation harmless.
class NativeImVoiceRecorder final : public ImVoiceRecorder,
                                    public std::enable_shared_from_this<NativeImVoiceRecorder>
{
    struct Token
    {
    };

public:
    static std::shared_ptr<NativeImVoiceRecorder>
    create(std::shared_ptr<ImPlatformAudioRecorder> platform, ImVoiceMediaValidator validator,
           Logger logger);
    NativeImVoiceRecorder(Token, std::shared_ptr<ImPlatformAudioRecorder> platform,
                          ImVoiceMediaValidator validator, Logger logger);

    Stream<ImRecordingState> states() const override { return m_states.stream(); }
    ImRecordingState state() const override { return m_state; }
    QCoro::Task<> cancel() override;
    QCoro::Task<> dispose() override;

    const ImVoiceMediaValidator &validator() const { return m_validator; }

private:
    using Self = std::shared_ptr<NativeImVoiceRecorder>;

    void subscribe();
    void setState(ImRecordingState state);
    void failRecording(const QString &reason);
    static QCoro::Task<> cleanup(Self self);
    static QCoro::Task<> cancelQueued(Self self);
    static QCoro::Task<> cleanupAfterFailure(Self self);
    static QCoro::Task<> disposeOnce(Self self);

    std::shared_ptr<ImPlatformAudioRecorder> m_platform;
    ImVoiceMediaValidator m_validator;
    Logger m_logger;
    StreamController<ImRecordingState> m_states;
    StreamSubscription m_platformStates;
    ImRecordingState m_state = ImRecordingState::idle;
    SerialQueue m_queue;
    quint64 m_generation = 0;
    std::optional<QString> m_path;
    bool m_disposed = false;
    SharedTask<> m_disposal;
};

// The recorder of this client: the audio recorder plug-in, checked by the
// native voice media probe.
std::shared_ptr<NativeImVoiceRecorder>
createImVoiceRecorder(BinaryMessenger *messenger, std::shared_ptr<Clock> clock, Logger logger);

} // namespace orvat
