#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace orvat {

class ImSimService;

// Serves the simulated IM service on a local WebSocket, so devices in other
// processes can reach it (the stand-in service mounts one for `make run`):
//
//   ImSimWebSocketHost host(service, QHostAddress::LocalHost, 0);
//   if (!host.listen()) ... host.errorString();
//   host.url();   // ws://127.0.0.1:<port>; give it to createWebSocketImSdk()
//
// Every frame is checked (imsdk/wire/im_wire.h); a bad one gets an error answer,
// and a socket that keeps sending them is closed. Connections that carry a
// browser Origin, or whose "Host" is not 127.0.0.1, localhost or [::1] with
// this port, are refused, so a web page cannot reach the service.
class ImSimWebSocketHost : public QObject
{
    Q_OBJECT
public:
    ImSimWebSocketHost(ImSimService &service, const QHostAddress &address, quint16 port,
                       QObject *parent = nullptr);
    ~ImSimWebSocketHost() override;

    bool listen();
    void close();
    QString errorString() const;
    quint16 port() const;
    QUrl url() const;
    int connectionCount() const;

    // Bad frames a socket may send before it is closed.
    static constexpr int MaxBadFrames = 20;
    static constexpr int MaxConnections = 64;

private:
    struct Client;
    void onNewConnection();
    void onText(QWebSocket *socket, const QString &text);
    void onBinary(QWebSocket *socket);
    void onClosed(QWebSocket *socket);
    void rejectFrame(Client &client, std::optional<qint64> id, const QString &reason);

    ImSimService &m_service;
    QHostAddress m_address;
    quint16 m_port;
    QWebSocketServer *m_server;
    std::map<QWebSocket *, std::unique_ptr<Client>> m_clients;
};

} // namespace orvat
