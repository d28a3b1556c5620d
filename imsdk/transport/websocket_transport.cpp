/*
 * Keeps one socket to the service open and turns its frames into replies and events, which are
 * posted to the delivery queue instead of running inside socket or timer handlers. A connection
 * moves from connecting to greeting when the socket opens, and to ready when the welcome arrives;
 * requests are sent only from then on. They wait in a map keyed by id, and whichever comes first
 * of an answer, the timeout or a lost connection removes the entry, so no request is answered
 * twice. start must come before request, which otherwise answers at once that there is no
 * connection.
 */
#include "websocket_transport.h"

#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/wire/im_wire.h"

#include <QWebSocket>
#include <algorithm>

namespace orvat {

namespace {
const QString kTag = QStringLiteral("im.sdk");
}

WebSocketImTransport::WebSocketImTransport(QUrl url, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_clock(clock)
{}

WebSocketImTransport::~WebSocketImTransport()
{
    // The timer callbacks capture this, so they are cancelled before the members go. The socket is
    // disconnected before the abort so that its closing signal cannot call into an object being
    // destroyed.
    m_reconnect.cancel();
    for (auto &[id, outgoing] : m_outgoing)
        outgoing.timeout.cancel();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket;
    }
}

void WebSocketImTransport::deliver(std::function<void()> job)
{
    if (m_queue)
        m_queue->post(std::move(job));
}

void WebSocketImTransport::start(DeliveryQueue &queue, ImTransportEvents events)
{
    // Stopping first posts the failures of an earlier run to the old queue, before m_queue is
    // replaced, and leaves no earlier socket or reconnect timer behind.
    stop();
    m_queue = &queue;
    m_events = std::move(events);
    m_failedAttempts = 0;
    open();
}

void WebSocketImTransport::stop()
{
    // With the state set first, a closing signal or reconnect callback that still arrives finds
    // stopped and does nothing.
    m_state = State::stopped;
    m_reconnect.cancel();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    failInFlight(ERR_SDK_NET_DISCONNECTED, QStringLiteral("disconnected"));
}

void WebSocketImTransport::open()
{
    // After a reconnect the lost socket is still held here. It is disconnected so that its late
    // signals are not taken for those of the new one.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    m_state = State::connecting;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // The same limit that the frame decoder applies, so an oversized message is already refused by
    // the socket.
    m_socket->setMaxAllowedIncomingMessageSize(quint64(imwire::MaxFrameBytes));
    connect(m_socket, &QWebSocket::connected, this, &WebSocketImTransport::onSocketConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketImTransport::onSocketClosed);
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { onSocketClosed(); });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &WebSocketImTransport::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray &) {
        Logger().log(kTag, QStringLiteral("frame_dropped reason=binary"));
    });
    // The handler is copied because the job may run after start has replaced m_events; the other
    // event jobs do the same.
    auto onConnecting = m_events.onConnecting;
    deliver([onConnecting] {
        if (onConnecting)
            onConnecting();
    });
    m_socket->open(m_url);
}

void WebSocketImTransport::onSocketConnected()
{
    m_state = State::greeting;
    sendFrame(imwire::encode(imwire::Hello{QStringLiteral("sorvane-imsdk")}));
}

void WebSocketImTransport::onSocketClosed()
{
    // A failed socket may report both an error and its closing.
    if (m_state == State::stopped || m_state == State::waiting)
        return;
    // Read before the state is overwritten. Losing a ready connection fails its requests and
    // retries, while a failure during connecting or greeting is also reported through
    // onConnectFailed.
    const bool wasReady = m_state == State::ready;
    m_state = State::waiting;
    failInFlight(ERR_SDK_NET_DISCONNECTED, QStringLiteral("connection lost"));
    if (!wasReady) {
        auto onFailed = m_events.onConnectFailed;
        deliver([onFailed] {
            if (onFailed)
                onFailed(ERR_SDK_NET_DISCONNECTED, QStringLiteral("cannot reach the IM service"));
        });
    }
    scheduleReconnect();
}

void WebSocketImTransport::scheduleReconnect()
{
    // The delay doubles with each failure: shifts 0 to 4 give 1, 2, 4, 8 and 16 seconds, and shift
    // 5 gives 32, which is cut to 30. Capping the shift also keeps it from overflowing after many
    // failures.
    const int shift = std::min(m_failedAttempts, 5);
    const auto delay = std::min<std::chrono::milliseconds>(
        std::chrono::seconds(1 << shift), std::chrono::milliseconds(MaxReconnectDelay));
    ++m_failedAttempts;
    m_reconnect.cancel();
    m_reconnect = m_clock.singleShot(delay, [this] {
        if (m_state == State::waiting)
            open();
    });
}

void WebSocketImTransport::failInFlight(int code, const QString &desc)
{
    // Takes all entries, including those not sent yet. The map is emptied before any failure is
    // posted, so a request added meanwhile is not swept up with them.
    auto outgoing = std::move(m_outgoing);
    m_outgoing.clear();
    for (auto &[id, entry] : outgoing) {
        entry.timeout.cancel();
        const auto reply = entry.reply;
        deliver([reply, code, desc] { reply.fulfil(ImTransportReply{code, desc, Json()}); });
    }
}

void WebSocketImTransport::sendFrame(const QByteArray &frame)
{
    if (m_socket && m_socket->isValid())
        m_socket->sendTextMessage(QString::fromUtf8(frame));
}

void WebSocketImTransport::onText(const QString &text)
{
    const imwire::ServerFrame frame = imwire::decodeServerFrame(text.toUtf8());
    if (const auto *error = std::get_if<imwire::FrameError>(&frame)) {
        Logger().log(kTag, QStringLiteral("frame_dropped reason=%1").arg(error->reason));
        if (error->id) {
            // The service answered this request in a form we cannot read.
            const auto it = m_outgoing.find(*error->id);
            if (it != m_outgoing.end()) {
                it->second.timeout.cancel();
                const auto reply = it->second.reply;
                m_outgoing.erase(it);
                deliver([reply] {
                    reply.fulfil(ImTransportReply{ERR_WIRE_PROTOCOL,
                                                  QStringLiteral("unreadable answer"), Json()});
                });
            }
        }
        return;
    }
    if (std::holds_alternative<imwire::Welcome>(frame)) {
        // A welcome counts only as the answer to our hello; a repeated one must not report
        // onConnected again.
        if (m_state != State::greeting)
            return;
        m_state = State::ready;
        m_failedAttempts = 0;
        auto onConnected = m_events.onConnected;
        deliver([onConnected] {
            if (onConnected)
                onConnected();
        });
        // Ids only grow and the map is ordered by id, so the requests held back go out in the
        // order they were made.
        for (auto &[id, outgoing] : m_outgoing) {
            if (!outgoing.sent) {
                outgoing.sent = true;
                sendFrame(outgoing.frame);
            }
        }
        return;
    }
    if (const auto *response = std::get_if<imwire::Response>(&frame)) {
        const auto it = m_outgoing.find(response->id);
        if (it == m_outgoing.end())
            return; // timed out or never asked
        it->second.timeout.cancel();
        // Copied out first, since erasing destroys the entry that the iterator points to.
        const auto reply = it->second.reply;
        m_outgoing.erase(it);
        ImTransportReply answer{response->code, response->desc, response->data};
        deliver([reply, answer] { reply.fulfil(answer); });
        return;
    }
    if (const auto *push = std::get_if<imwire::Push>(&frame)) {
        if (m_state != State::ready)
            return;
        auto onPush = m_events.onPush;
        const QString event = push->event;
        const Json data = push->data;
        deliver([onPush, event, data] {
            if (onPush)
                onPush(event, data);
        });
        return;
    }
    if (const auto *notice = std::get_if<imwire::Notice>(&frame))
        Logger().log(kTag, QStringLiteral("service_notice code=%1").arg(notice->code));
}

QCoro::Task<ImTransportReply> WebSocketImTransport::request(QString method, Json params)
{
    if (m_state == State::stopped || !m_queue)
        co_return ImTransportReply{ERR_SDK_NET_DISCONNECTED, QStringLiteral("not connected"),
                                   Json()};
    // Ids start at 1, the lowest the wire format accepts, and are not reset on reconnect, so a
    // late answer cannot match a newer request.
    const qint64 id = ++m_nextId;
    Outgoing &outgoing = m_outgoing[id];
    outgoing.frame = imwire::encode(imwire::Request{id, method, std::move(params)});
    // This copy shares its result with the one in the map, so the caller can still be resumed
    // after the entry is erased.
    const Pending<ImTransportReply> reply = outgoing.reply;
    // The time runs from the call, not from the sending: a request that waits 20 seconds for a
    // connection has 10 left for its answer. The callback looks the entry up by id because it may
    // be gone by then.
    outgoing.timeout = m_clock.singleShot(RequestTimeout, [this, id] {
        const auto it = m_outgoing.find(id);
        if (it == m_outgoing.end())
            return;
        const auto pending = it->second.reply;
        m_outgoing.erase(it);
        deliver([pending] {
            pending.fulfil(
                ImTransportReply{ERR_SDK_TIMEOUT, QStringLiteral("request timed out"), Json()});
        });
    });
    if (m_state == State::ready) {
        outgoing.sent = true;
        sendFrame(outgoing.frame);
    }
    co_return co_await reply;
}

} // namespace orvat
