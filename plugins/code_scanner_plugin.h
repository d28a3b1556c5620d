#pragma once

#include "channel_binding.h"
#include "event_broadcaster.h"

#include <QPointer>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace orvat {

class PluginRegistrar;

// Reads QR and bar codes: from the camera ("start"/"stop", codes on the events
// channel) where a camera exists, and from image files ("decodeImage") always.
// Decoding runs on a worker thread, one frame at a time; frames that arrive
// meanwhile are skipped.
class CodeScannerPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit CodeScannerPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);
    ~CodeScannerPlugin() override;

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    void start(const MethodReply &reply);
    void stop();
    void onFrame(const QVideoFrame &frame);
    void onDecoded(const QVariantList &codes);

    EventBroadcaster m_events;
    ChannelBinding m_methods;
    ChannelBinding m_eventChannel;
    QPointer<QMediaCaptureSession> m_session;
    QPointer<QCamera> m_camera;
    bool m_decoding = false;
    QString m_lastText;
};

} // namespace orvat
