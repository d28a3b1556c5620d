#pragma once

#include "framework/async/timer_handle.h"
#include "im_client_transport.h"
#include "imsdk/sdk/delivery_queue.h"

#include <QObject>
#include <QUrl>
#include <map>

class QWebSocket;

namespace orvat {

class Clock;

// Reaches the IM service over its local WebSocket (ImSimWebSocketHost). It says
// hello, waits for the welcome, then sends requests; a request made while the
// socket is down waits for it. A lost socket fails the requests in flight and is
// reopened after 1, 2, 4 ... 30 seconds. Frames from the service are checked
// before anything is believed; a bad one is dropped.
class WebSocketImTransport final : public QObject, public ImClientTransport
{
public:
    WebSocketImTransport(QUrl url, Clock &clock, QObject *parent = nullptr);
    ~WebSocketImTransport() override;

    void start(DeliveryQueue &queue, ImTransportEvents events) override;
    void stop() override;
    QCoro::Task<ImTransportReply> request(QString method, Json params) override;
    QString deviceLabel() const override { return QStringLiteral("websocket"); }

    static constexpr std::chrono::seconds RequestTimeout{30};
    static constexpr std::chrono::seconds MaxReconnectDelay{30};

private:
    enum class State { stopped, connecting, greeting, ready, waiting };

    void open();
    void onSocketConnected();
    void onSocketClosed();
    void onText(const QString &text);
    void scheduleReconnect();
    void failInFlight(int code, const QString &desc);
    void sendFrame(const QByteArray &frame);
    void deliver(std::function<void()> job);

    struct Outgoing
    {
        Pending<ImTransportReply> reply;
        QByteArray frame;
        bool sent = false;
        TimerHandle timeout;
    };

    QUrl m_url;
    Clock &m_clock;
    QWebSocket *m_socket = nullptr;
    DeliveryQueue *m_queue = nullptr;
    ImTransportEvents m_events;
    State m_state = State::stopped;
    qint64 m_nextId = 0;
    int m_failedAttempts = 0;
    TimerHandle m_reconnect;
    std::map<qint64, Outgoing> m_outgoing;
};

} // namespace orvat
