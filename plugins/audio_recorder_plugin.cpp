/*
 * Turns method calls into microphone recordings written to the path the caller names. handle()
 * checks the arguments and passes the work to start() and stop(). start() builds the capture
 * session once and reuses it, setting device, format and output anew for each recording. stop()
 * answers later, when the recorder reports that it has stopped or a timer runs out. isRecording()
 * reads the recorder's own state, so no separate flag has to be kept in step.
 */
#include "audio_recorder_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "media_backend.h"
#include "method_arguments.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace orvat {

namespace {
// Picks container and codec as a pair from the last suffix of the path, ignoring case.
// "/tmp/Take.OGG" gives "ogg" and so Opus in an Ogg file; "/tmp/take.m4a", an unknown suffix or
// none at all falls through to AAC in MPEG-4 audio.
QMediaFormat formatFor(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QMediaFormat format;
    if (suffix == QLatin1String("wav")) {
        format.setFileFormat(QMediaFormat::Wave);
        format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    } else if (suffix == QLatin1String("ogg") || suffix == QLatin1String("opus")) {
        format.setFileFormat(QMediaFormat::Ogg);
        format.setAudioCodec(QMediaFormat::AudioCodec::Opus);
    } else if (suffix == QLatin1String("mp3")) {
        format.setFileFormat(QMediaFormat::MP3);
        format.setAudioCodec(QMediaFormat::AudioCodec::MP3);
    } else if (suffix == QLatin1String("flac")) {
        format.setFileFormat(QMediaFormat::FLAC);
        format.setAudioCodec(QMediaFormat::AudioCodec::FLAC);
    } else {
        format.setFileFormat(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    }
    return format;
}
} // namespace

void AudioRecorderPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new AudioRecorderPlugin(registrar->messenger()));
}

AudioRecorderPlugin::AudioRecorderPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kAudioRecorder),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
{}

// The recorder belongs to the session and the session to this object; QObject deletes them after
// this body, so the recorder can still be stopped here. It is null until start() has once got past
// its device check.
AudioRecorderPlugin::~AudioRecorderPlugin()
{
    if (m_recorder)
        m_recorder->stop();
}

// A paused recorder counts as recording too, since only StoppedState ends one.
bool AudioRecorderPlugin::isRecording() const
{
    return m_recorder && m_recorder->recorderState() != QMediaRecorder::StoppedState;
}

void AudioRecorderPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("hasPermission")) {
        ensureMediaBackend();
        reply.success(!QMediaDevices::audioInputs().isEmpty());
    } else if (call.method == QLatin1String("isRecording")) {
        reply.success(isRecording());
    } else if (call.method == QLatin1String("start")) {
        const auto path = MethodArguments(call.arguments).text(QStringLiteral("path"));
        // A relative path would depend on the working directory of the process, so it is refused
        // before the recorder is touched.
        if (!path || !QDir::isAbsolutePath(*path)) {
            answerBadArguments(reply, QStringLiteral("path must be an absolute file path"));
            return;
        }
        start(*path, reply);
    } else if (call.method == QLatin1String("stop")) {
        stop(AfterStop::KeepFile, reply);
    } else if (call.method == QLatin1String("cancel")) {
        stop(AfterStop::RemoveFile, reply);
    } else {
        reply.notImplemented();
    }
}

void AudioRecorderPlugin::start(const QString &path, const MethodReply &reply)
{
    // Checked first because the setters below act on the one recorder that a running recording
    // uses.
    if (isRecording()) {
        answerFailure(reply, QStringLiteral("A recording is already running"));
        return;
    }
    ensureMediaBackend();
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull()) {
        answerUnavailable(reply, QStringLiteral("No audio input device"));
        return;
    }
    // Built on the first recording that finds an input device. The session owns the recorder and
    // the audio input, so all three live until the plug-in goes.
    if (!m_session) {
        m_session = new QMediaCaptureSession(this);
        m_recorder = new QMediaRecorder(m_session);
        m_session->setRecorder(m_recorder);
        m_session->setAudioInput(new QAudioInput(m_session));
    }
    // The session outlives one recording, so the default device is set again each time: a
    // microphone plugged in since the last recording is picked up here.
    m_session->audioInput()->setDevice(input);
    m_recorder->setMediaFormat(formatFor(path));
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder->record();
    // An error already set when record() returns becomes the answer, with the recorder's own text.
    if (m_recorder->error() != QMediaRecorder::NoError) {
        answerFailure(reply, m_recorder->errorString());
        return;
    }
    reply.success();
}

void AudioRecorderPlugin::stop(AfterStop after, const MethodReply &reply)
{
    // Stopping or cancelling while idle is a success without a value, so callers need not ask
    // isRecording first.
    if (!isRecording()) {
        reply.success();
        return;
    }
    // The recorder's actual location is used rather than the path given to start(), because the
    // backend may settle on a different file name. The weak pointer leaves the path empty if the
    // recorder is gone by then.
    QMediaRecorder *recorder = m_recorder;
    // Answer once the file is finished (or after the limit, whichever is first).
    auto finish = [recorder = QPointer<QMediaRecorder>(recorder), after, reply] {
        // Both the state change and the timer run this; whichever comes second stops here.
        if (reply.answered())
            return;
        const QString path = recorder ? recorder->actualLocation().toLocalFile() : QString();
        if (after == AfterStop::RemoveFile) {
            // The file is deleted on a pool thread so that disk work does not hold up this one.
            // The reply does not wait for it or report its result.
            if (!path.isEmpty())
                QThreadPool::globalInstance()->start([path] { QFile::remove(path); });
            reply.success();
        } else {
            // An unknown location is answered with a null value, not with empty text.
            reply.success(path.isEmpty() ? QVariant() : QVariant(path));
        }
    };
    // The slot has to disconnect itself, but its connection exists only once connect() has
    // returned. The shared pointer is captured first and filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(recorder, &QMediaRecorder::recorderStateChanged, this,
                          [finish, connection](QMediaRecorder::RecorderState state) {
                              if (state != QMediaRecorder::StoppedState)
                                  return;
                              // Without this, the slot would stay attached to the reused recorder
                              // and run again at the end of later recordings.
                              QObject::disconnect(*connection);
                              finish();
                          });
    QTimer::singleShot(kStopLimitMs, this, finish);
    // Called last, so that a recorder that stops at once inside this call still finds the slot
    // connected.
    recorder->stop();
}

} // namespace orvat
