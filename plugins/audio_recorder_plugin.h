#pragma once

#include "channel_binding.h"

#include <QPointer>

class QMediaCaptureSession;
class QMediaRecorder;

namespace orvat {

class PluginRegistrar;

// Records from the default microphone into a file. The desktop asks no
// permission: "hasPermission" tells whether an input device exists, and
// without one "start" answers "unavailable". One recording at a time.
class AudioRecorderPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit AudioRecorderPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);
    ~AudioRecorderPlugin() override;

    static constexpr int kStopLimitMs = 5000;

private:
    enum class AfterStop { KeepFile, RemoveFile };

    void handle(const MethodCall &call, const MethodReply &reply);
    void start(const QString &path, const MethodReply &reply);
    void stop(AfterStop after, const MethodReply &reply);
    bool isRecording() const;

    ChannelBinding m_methods;
    QPointer<QMediaCaptureSession> m_session;
    QPointer<QMediaRecorder> m_recorder;
};

} // namespace orvat
