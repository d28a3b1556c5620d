#pragma once

#include "read_fault_control.h"
#include "framework/async/clock.h"
#include "reply_lag.h"
#include "router.h"

#include <QAbstractHttpServer>
#include <functional>

namespace orvat::standin {

// The HTTP front: turns Qt HttpServer requests into Requests, hands them to
// the router and writes its replies. Listens on the loopback interface only,
// and answers only requests whose "Host" is 127.0.0.1, localhost or [::1]
// with its own port (others get 421).
class HttpListener final : public QAbstractHttpServer
{
public:
    // `log` receives one line per request: method, matched route pattern and
    // status, never a path with ids in it, a header or a body.
    // `clock` times delayed reads.
    HttpListener(const Router &router, std::function<void(const QString &)> log, Clock &clock);

    // The port listened on, or 0 when it cannot be had.
    quint16 listenOnLoopback(quint16 port);
    // Reads the test control fails before the router sees them; none when empty.
    void setReadFaults(std::function<FaultedRead(const Request &)> faults);
    // Every answer after that comes this much later (none by default).
    void setReplyLag(ReplyLag lag) { m_lag = lag; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    void answer(const Request &parsed, const Router::Result &result,
                QHttpServerResponder &responder);
    void log(const Request &parsed, const Router::Result &result) const;

    const Router &m_router;
    std::function<void(const QString &)> m_log;
    Clock &m_clock;
    quint16 m_port = 0;
    std::function<FaultedRead(const Request &)> m_readFaults;
    ReplyLag m_lag;
};

} // namespace orvat::standin
