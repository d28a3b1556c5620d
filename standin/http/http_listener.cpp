/*
 * Takes each request from Qt's HTTP server through a fixed sequence: conversion to a Request, the
 * "Host" check, the read faults, the router, then the reply, which may be held back for a while.
 * answer() logs and writes a reply; a dropped connection is logged without one. Held work runs
 * from the clock's timer, so it checks again that the listener and the socket still exist.
 * listenOnLoopback() has to come first, since the "Host" check compares with the port it stores.
 */
#include "http_listener.h"

#include "framework/net/loopback_host.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <memory>

namespace orvat::standin {

namespace {
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// The path stays percent-encoded, so an encoded slash is not taken for a separator when it is
// split. Header names are lowered because lookups such as header("host") use lower case.
Request toRequest(const QHttpServerRequest &in)
{
    Request request;
    request.method = methodName(in.method());
    request.segments = Request::segmentsOf(in.url().path(QUrl::FullyEncoded));
    request.query = in.query();
    for (const auto &[name, value] : in.headers())
        request.headers.append({name.toLower(), value});
    request.body = in.body();
    return request;
}
} // namespace

HttpListener::HttpListener(const Router &router, std::function<void(const QString &)> log,
                           Clock &clock)
    : m_router(router)
    , m_log(std::move(log))
    , m_clock(clock)
{}

quint16 HttpListener::listenOnLoopback(quint16 port)
{
    // The port really bound: asking for 0 lets the system choose one, and a result of 0 means
    // failure.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port;
}

void HttpListener::setReadFaults(std::function<FaultedRead(const Request &)> faults)
{
    m_readFaults = std::move(faults);
}

// Every path returns true, which tells Qt that the request is taken care of, even when its answer
// comes later or the connection is cut.
bool HttpListener::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Request parsed = toRequest(request);
    // Only the names of this machine: a page whose domain resolves to
    // 127.0.0.1 would otherwise talk to the service as its own origin.
    if (!isLoopbackHostHeader(parsed.header("host").value_or(QByteArray()), m_port)) {
        const ApiError error = ApiError::misdirected();
        QHttpServerResponder responder = makeResponder(request, socket);
        answer(parsed, Router::Result{Reply::failure(error), QStringLiteral("-"), {}, error.code()},
               responder);
        return true;
    }
    // Calling an empty std::function would throw, so a default FaultedRead stands in when no
    // faults are set.
    const FaultedRead faulted = m_readFaults ? m_readFaults(parsed) : FaultedRead{};
    const ReadFault fault = faulted.fault;
    if (fault == ReadFault::dropConnection) {
        // The router has not run, so there is no Result to pass to log() and the line is put
        // together here.
        if (m_log)
            m_log(QStringLiteral("method=%1 route=- fault=\"dropped\"")
                      .arg(QString::fromLatin1(parsed.method)));
        socket->abort();
        return true;
    }
    if (fault == ReadFault::delay) {
        // Held until the delay has passed; a client that gave up meanwhile
        // has closed its socket and gets nothing.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        // The timer may fire after the listener or the socket is destroyed; QPointer then reads as
        // null. The responder can only be moved, so a shared pointer holds it for the callback.
        QPointer<HttpListener> self(this);
        QPointer<QTcpSocket> connection(socket);
        m_clock.singleShot(faulted.delay, [self, connection, responder, parsed] {
            if (!self || !connection || connection->state() != QAbstractSocket::ConnectedState)
                return;
            // Dispatched after the delay, so the reply shows the world as it is then, not as it
            // was when the request came.
            self->answer(parsed, self->m_router.dispatch(parsed), *responder);
        });
        return true;
    }
    // The simulated fault never reaches the router. Its refusal code of 0 keeps "code=" out of the
    // log, where the fault text marks it instead.
    Router::Result result =
        fault == ReadFault::serverError
            ? Router::Result{Reply::failure(ApiError::internal()), QStringLiteral("-"),
                             QStringLiteral("faulted read"), 0}
            : m_router.dispatch(parsed);
    // Checked before any lag is added: a drop takes effect at once.
    if (result.reply.dropConnection) {
        log(parsed, result);
        socket->abort();
        return true;
    }
    // Adds to a hold the handler asked for: 200 ms from the handler and 300 ms of lag make 500 ms.
    if (!m_lag.isNone())
        result.reply.holdFor += m_lag.draw();
    if (result.reply.holdFor.count() > 0) {
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        QPointer<HttpListener> self(this);
        QPointer<QTcpSocket> connection(socket);
        // Unlike the delayed read above, the request has already been dispatched; only its
        // finished result waits. A write has therefore taken effect even if the client leaves
        // meanwhile.
        m_clock.singleShot(result.reply.holdFor, [self, connection, responder, parsed, result] {
            if (!self || !connection || connection->state() != QAbstractSocket::ConnectedState)
                return;
            self->answer(parsed, result, *responder);
        });
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    answer(parsed, result, responder);
    return true;
}

void HttpListener::log(const Request &parsed, const Router::Result &result) const
{
    if (!m_log)
        return;
    QString line = QStringLiteral("method=%1 route=%2 status=%3")
                       .arg(QString::fromLatin1(parsed.method), result.route)
                       .arg(result.reply.status);
    // 0 stands for no refusal, so successful requests log no code.
    if (result.refusalCode != 0)
        line += QStringLiteral(" code=%1").arg(result.refusalCode);
    if (!result.fault.isEmpty())
        line += QStringLiteral(" fault=\"%1\"").arg(result.fault);
    m_log(line);
}

void HttpListener::answer(const Request &parsed, const Router::Result &result,
                          QHttpServerResponder &responder)
{
    log(parsed, result);
    const Reply &reply = result.reply;
    // The responder writes straight to the connection, so the order must stay status line,
    // headers, body.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    // Counted in bytes of the encoded body, which is how the client finds its end.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

} // namespace orvat::standin
