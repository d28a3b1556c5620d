/*
 * Decodes codes from image files and from live camera frames, with the decoding itself on worker
 * threads. For the camera, start() feeds a video sink into onFrame(), which hands one image at a
 * time to a worker; its result returns through onDecoded() to the event listeners. m_camera
 * doubles as the sign that scanning is on, and m_decoding as the sign that a worker is busy. Both
 * are read and changed on the plug-in's own thread, so they need no lock.
 */
#include "code_scanner_plugin.h"

#include "barcode_decoder.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "media_backend.h"
#include "method_arguments.h"

#include <QCamera>
#include <QCameraDevice>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtConcurrent/QtConcurrentRun>

namespace orvat {

namespace {
// What the worker hands back for one file. It keeps an unreadable file, which has an error text,
// apart from a readable image without codes, which has an empty list.
struct FileDecode
{
    bool readable = false;
    QString error;
    QVariantList codes;
};

// Runs on a worker thread and touches nothing but its argument and locals.
FileDecode decodeFile(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, such as the rotation in a phone photo's
    // metadata, before decoding.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {false, reader.errorString(), {}};
    return {true, {}, decodeBarcodes(image)};
}

bool hasCamera()
{
    ensureMediaBackend();
    return !QMediaDevices::videoInputs().isEmpty();
}
} // namespace

void CodeScannerPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new CodeScannerPlugin(registrar->messenger()));
}

// m_events is declared before m_eventChannel and so is built first; the channel takes its stream
// handler from it here.
CodeScannerPlugin::CodeScannerPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kCodeScanner),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_eventChannel(messenger, QString::fromLatin1(channels::kCodeScannerEvents),
                     m_events.streamHandler())
{}

CodeScannerPlugin::~CodeScannerPlugin()
{
    stop();
}

void CodeScannerPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("isAvailable")) {
        reply.success(hasCamera());
    } else if (call.method == QLatin1String("start")) {
        start(reply);
    } else if (call.method == QLatin1String("stop")) {
        stop();
        reply.success();
    } else if (call.method == QLatin1String("decodeImage")) {
        const auto path = MethodArguments(call.arguments).text(QStringLiteral("path"));
        if (!path || path->isEmpty()) {
            answerBadArguments(reply, QStringLiteral("path must be text"));
            return;
        }
        // The watcher lives on this thread, so its finished signal brings the worker's result back
        // here, where the reply is sent. It is a child of the plug-in and deletes itself after
        // use.
        auto watcher = new QFutureWatcher<FileDecode>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, reply] {
            const FileDecode decoded = watcher->result();
            watcher->deleteLater();
            if (decoded.readable)
                reply.success(decoded.codes);
            else
                answerFailure(reply, QStringLiteral("Cannot read the image: ") + decoded.error);
        });
        // Set after connecting, so that a decode that ends quickly is not missed.
        watcher->setFuture(QtConcurrent::run(decodeFile, *path));
    } else {
        reply.notImplemented();
    }
}

void CodeScannerPlugin::start(const MethodReply &reply)
{
    // A second start while the camera runs succeeds and leaves the session as it is.
    if (m_camera) {
        reply.success();
        return;
    }
    if (!hasCamera()) {
        answerUnavailable(reply, QStringLiteral("No camera"));
        return;
    }
    // The camera and the sink are children of the session, so deleting the session in stop()
    // removes all three.
    m_session = new QMediaCaptureSession(this);
    m_camera = new QCamera(QMediaDevices::defaultVideoInput(), m_session);
    auto sink = new QVideoSink(m_session);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, this, &CodeScannerPlugin::onFrame);
    connect(m_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString &message) {
                if (error == QCamera::NoError)
                    return;
                // Listeners hear of the failure first; then the session is dropped, so a later
                // start builds a new one instead of taking the early return above.
                m_events.sendError({QString::fromLatin1(channels::kErrorFailure), message, {}});
                stop();
            });
    // Forgets the last code, so that a new scan reports it again even if it is still in view.
    m_lastText.clear();
    m_camera->start();
    reply.success();
}

// Can be called at any time, also when nothing runs; the destructor and the error handler rely on
// that.
void CodeScannerPlugin::stop()
{
    if (m_camera)
        m_camera->stop();
    // Deleted later rather than now because this may run inside a signal of the camera, which the
    // session owns.
    if (m_session)
        m_session->deleteLater();
    // Cleared at once, without waiting for the deletion, so that start() and onFrame() see the
    // scan as ended.
    m_session = nullptr;
    m_camera = nullptr;
}

void CodeScannerPlugin::onFrame(const QVideoFrame &frame)
{
    // Frames that arrive while a worker is busy are dropped, not queued, so results do not lag
    // behind the camera.
    if (m_decoding || !m_camera || !frame.isValid())
        return;
    // Converted here: the conversion may use the GPU context of this thread.
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    m_decoding = true;
    auto watcher = new QFutureWatcher<QVariantList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const QVariantList codes = watcher->result();
        watcher->deleteLater();
        // Cleared before the codes are handled, and also when none were found; otherwise no
        // further frame would be decoded.
        m_decoding = false;
        onDecoded(codes);
    });
    watcher->setFuture(QtConcurrent::run(decodeBarcodes, image));
}

void CodeScannerPlugin::onDecoded(const QVariantList &codes)
{
    // The scan may have been stopped while the worker was busy; with no camera set, its codes are
    // dropped.
    if (!m_camera)
        return;
    for (const QVariant &code : codes) {
        // With one code per frame, texts A, A, B, A send A, B, A: a code is told again once
        // another has come in between.
        const QString text = code.toMap().value(QStringLiteral("text")).toString();
        // A code held in front of the camera is seen in every frame; tell it once.
        if (text == m_lastText)
            continue;
        m_lastText = text;
        m_events.send(code);
    }
}

} // namespace orvat
