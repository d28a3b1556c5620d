/*
 * Accepts WebSocket clients and turns their text frames into calls on one ImSimService, sending
 * replies and pushes back. An admitted socket gets an entry in a map keyed by its pointer, must
 * say hello to obtain a service connection id, and can then make requests. Bad input goes through
 * one rejection path that answers and counts it. An entry leaves the map when its socket
 * disconnects or the host closes, and both ways also close its service connection. The service is
 * held by reference and must outlive the host, whose destructor may still call it.
 */
#include "im_sim_websocket_host.h"

#include "im_sim_service.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/wire/im_wire.h"
#include "framework/net/loopback_host.h"

#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace orvat {

struct ImSimWebSocketHost::Client
{
    // Not an owner: this turns null when the socket is deleted, and send() then drops the frame.
    QPointer<QWebSocket> socket;
    quint64 connection = 0; // 0 until the hello
    int badFrames = 0;
};

namespace {
void send(QWebSocket *socket, const QByteArray &frame)
{
    if (socket && socket->isValid())
        socket->sendTextMessage(QString::fromUtf8(frame));
}
} // namespace

ImSimWebSocketHost::ImSimWebSocketHost(ImSimService &service, const QHostAddress &address,
                                       quint16 port, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_address(address)
    , m_port(port)
    , m_server(
          new QWebSocketServer(QStringLiteral("sorvane-im"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &ImSimWebSocketHost::onNewConnection);
}

ImSimWebSocketHost::~ImSimWebSocketHost()
{
    close();
}

bool ImSimWebSocketHost::listen()
{
    // A repeated call while listening succeeds without binding again.
    return m_server->isListening() || m_server->listen(m_address, m_port);
}

void ImSimWebSocketHost::close()
{
    // Taking the entries out first makes connectionCount() read 0 at once, and a nested close() or
    // a late signal finds nothing to release twice.
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto &[socket, client] : clients) {
        if (client->connection)
            m_service.closeConnection(client->connection);
        if (client->socket) {
            // abort() can emit disconnected, so this host's slots are unhooked before it.
            client->socket->disconnect(this);
            client->socket->abort();
            client->socket->deleteLater();
        }
    }
    m_server->close();
}

QString ImSimWebSocketHost::errorString() const
{
    return m_server->errorString();
}

quint16 ImSimWebSocketHost::port() const
{
    return m_server->serverPort();
}

QUrl ImSimWebSocketHost::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(m_server->serverAddress().toString());
    url.setPort(m_server->serverPort());
    url.setPath(QStringLiteral("/"));
    return url;
}

int ImSimWebSocketHost::connectionCount() const
{
    return int(m_clients.size());
}

void ImSimWebSocketHost::onNewConnection()
{
    // One signal may stand for several waiting sockets, so the queue is drained until it gives
    // null.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        const bool fromThisMachine =
            isLoopbackHostHeader(socket->request().rawHeader("Host"), port());
        // With 64 entries in the map, the next socket is turned away. A refused socket gets no
        // entry and no slots, so it has to be disposed of here.
        if (!socket->origin().isEmpty() || !fromThisMachine ||
            int(m_clients.size()) >= MaxConnections) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingMessageSize(quint64(imwire::MaxFrameBytes));
        auto client = std::make_unique<Client>();
        client->socket = socket;
        m_clients.emplace(socket, std::move(client));
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onText(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray &) { onBinary(socket); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { onClosed(socket); });
    }
}

void ImSimWebSocketHost::rejectFrame(Client &client, std::optional<qint64> id,
                                     const QString &reason)
{
    if (id)
        send(client.socket,
             imwire::encode(imwire::Response{*id, ERR_WIRE_PROTOCOL, reason, Json()}));
    else
        send(client.socket, imwire::encode(imwire::Notice{ERR_WIRE_PROTOCOL, reason}));
    // The count never goes down. Bad frames 1 to 20 only get their answer; number 21 is answered
    // too, then the socket is closed, and onClosed() removes the entry once it disconnects.
    if (++client.badFrames > MaxBadFrames && client.socket)
        client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                             QStringLiteral("too many bad frames"));
}

void ImSimWebSocketHost::onBinary(QWebSocket *socket)
{
    const auto it = m_clients.find(socket);
    if (it != m_clients.end())
        rejectFrame(*it->second, std::nullopt, QStringLiteral("binary frames are not used"));
}

void ImSimWebSocketHost::onText(QWebSocket *socket, const QString &text)
{
    const auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    Client &client = *it->second;
    try {
        const imwire::ClientFrame frame = imwire::decodeClientFrame(text.toUtf8());
        if (const auto *error = std::get_if<imwire::FrameError>(&frame)) {
            rejectFrame(client, error->id, error->reason);
            return;
        }
        if (std::holds_alternative<imwire::Hello>(frame)) {
            if (client.connection) {
                rejectFrame(client, std::nullopt, QStringLiteral("hello already received"));
                return;
            }
            // The service keeps this callback, so it captures a guarded pointer instead of the
            // entry: a push after the socket is deleted does nothing.
            QPointer<QWebSocket> target = socket;
            client.connection = m_service.openConnection(
                [target](const QString &event, const Json &data) {
                    send(target, imwire::encode(imwire::Push{event, data}));
                },
                QStringLiteral("websocket"));
            send(socket, imwire::encode(imwire::Welcome{m_service.clock().epochMillis()}));
            return;
        }
        const auto &request = std::get<imwire::Request>(frame);
        // A request before the hello counts as a bad frame, but its id is known, so the caller
        // gets a matching answer.
        if (!client.connection) {
            rejectFrame(client, request.id, QStringLiteral("hello first"));
            return;
        }
        const SimReply reply = m_service.handle(client.connection, request.method, request.params);
        QByteArray response =
            imwire::encode(imwire::Response{request.id, reply.code, reply.desc, reply.data});
        // The call has already run and its answer is encoded; only the sending waits, on the
        // service's clock. If request 7 is held for 500 ms, request 8 can be answered first, so
        // clients must match answers by id.
        if (reply.heldFor.count() > 0) {
            QPointer<QWebSocket> target = socket;
            m_service.clock().singleShot(reply.heldFor,
                                         [target, response] { send(target, response); });
            return;
        }
        send(socket, response);
    } catch (...) {
        // Whatever a frame does, the host stays up; the device sees an error.
        rejectFrame(client, std::nullopt, QStringLiteral("frame could not be handled"));
    }
}

void ImSimWebSocketHost::onClosed(QWebSocket *socket)
{
    const auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    // The connection id lives in the entry, so the service is told before the erase. The socket is
    // still emitting its signal here, hence deleteLater().
    if (it->second->connection)
        m_service.closeConnection(it->second->connection);
    m_clients.erase(it);
    socket->deleteLater();
}

} // namespace orvat
