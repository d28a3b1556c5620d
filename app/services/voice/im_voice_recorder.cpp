#include "im_voice_recorder.h"

#include "engine/platform_channels.h"
#include "framework/async/spawn.h"
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/plugin_channel.h"

namespace orvat {

namespace {

const QString kLogTag = QStringLiteral("im.voice");

QCoro::Task<> cancelOnChannel(PluginChannel channel)
{
    try {
        QCoro::Task<QVariant> call = channel.call(QStringLiteral("cancel"));
        co_await std::move(call);
    } catch (const PluginUnavailableException &) {
        // No recorder plug-in: no recording to discard.
    }
}

} // namespace

ChannelAudioRecorder::ChannelAudioRecorder(BinaryMessenger *messenger)
    : m_messenger(messenger)
{}

QCoro::Task<> ChannelAudioRecorder::cancel()
{
    return cancelOnChannel(
        PluginChannel(m_messenger, QString::fromLatin1(channels::kAudioRecorder)));
}

std::shared_ptr<NativeImVoiceRecorder>
NativeImVoiceRecorder::create(std::shared_ptr<ImPlatformAudioRecorder> platform,
                              ImVoiceMediaValidator validator, Logger logger)
{
    auto recorder = std::make_shared<NativeImVoiceRecorder>(Token{}, std::move(platform),
                                                            std::move(validator), logger);
    recorder->subscribe();
    return recorder;
}

NativeImVoiceRecorder::NativeImVoiceRecorder(Token,
                                             std::shared_ptr<ImPlatformAudioRecorder> platform,
                                             ImVoiceMediaValidator validator, Logger logger)
    : m_platform(std::move(platform))
    , m_validator(std::move(validator))
    , m_logger(logger)
{}

void NativeImVoiceRecorder::subscribe()
{
    const std::weak_ptr<NativeImVoiceRecorder> weak = weak_from_this();
    m_platformStates = m_platform->stateChanges().listen(
        [weak](const QString &platformState) {
            const auto self = weak.lock();
            if (self && self->m_state == ImRecordingState::recording &&
                platformState != QLatin1String("record"))
                self->failRecording(QStringLiteral("unexpected_") + platformState);
        },
        [weak](std::exception_ptr) {
            if (const auto self = weak.lock())
                self->failRecording(QStringLiteral("recorder_stream_error"));
        });
}

void NativeImVoiceRecorder::setState(ImRecordingState state)
{
    m_state = state;
    if (!m_states.isClosed())
        m_states.add(state);
}

QCoro::Task<> NativeImVoiceRecorder::cleanup(Self self)
{
    self->m_path.reset();
    co_await self->m_platform->cancel();
}

QCoro::Task<> NativeImVoiceRecorder::cancel()
{
    ++m_generation;
    const Self self = shared_from_this();
    return m_queue.enqueue([self] { return cancelQueued(self); });
}

QCoro::Task<> NativeImVoiceRecorder::cancelQueued(Self self)
{
    co_await cleanup(self);
    self->setState(ImRecordingState::idle);
}

void NativeImVoiceRecorder::failRecording(const QString &reason)
{
    if (m_disposed || m_state != ImRecordingState::recording)
        return;
    ++m_generation;
    m_logger.log(kLogTag, QStringLiteral("IM recording failed: stage=capture, reason=") + reason);
    setState(ImRecordingState::failed);
    const Self self = shared_from_this();
    spawn(m_queue.enqueue([self] { return cleanupAfterFailure(self); }),
          QStringLiteral("im.voice.cleanup"), m_logger);
}

QCoro::Task<> NativeImVoiceRecorder::cleanupAfterFailure(Self self)
{
    try {
        co_await cleanup(self);
    } catch (...) {
        self->m_logger.log(kLogTag, QStringLiteral("IM recording failed: stage=cleanup"));
    }
}

QCoro::Task<> NativeImVoiceRecorder::dispose()
{
    if (!m_disposal.isValid())
        m_disposal = SharedTask<>(disposeOnce(shared_from_this()));
    return m_disposal.result();
}

QCoro::Task<> NativeImVoiceRecorder::disposeOnce(Self self)
{
    self->m_disposed = true;
    // Everything is released even when the last cancel fails; its error
    // still reaches the caller.
    std::exception_ptr failure;
    try {
        co_await self->cancel();
    } catch (...) {
        failure = std::current_exception();
    }
    self->m_platformStates.cancel();
    self->m_platform->dispose();
    self->m_states.close();
    if (failure)
        std::rethrow_exception(failure);
}

std::shared_ptr<NativeImVoiceRecorder>
createImVoiceRecorder(BinaryMessenger *messenger, std::shared_ptr<Clock> clock, Logger logger)
{
    return NativeImVoiceRecorder::create(
        std::make_shared<ChannelAudioRecorder>(messenger),
        ImVoiceMediaValidator(nativeVoiceMediaProbe(messenger, std::move(clock))), logger);
}

} // namespace orvat
