#include "http_listener.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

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

HttpListener::HttpListener(const Router &router, std::function<void(const QString &)> log)
    : m_router(router)
    , m_log(std::move(log))
{}

quint16 HttpListener::listenOnLoopback(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

void HttpListener::setReadFaults(std::function<ReadFault(const Request &)> faults)
{
    m_readFaults = std::move(faults);
}

bool HttpListener::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Request parsed = toRequest(request);
    const ReadFault fault = m_readFaults ? m_readFaults(parsed) : ReadFault::none;
    if (fault == ReadFault::dropConnection) {
        if (m_log)
            m_log(QStringLiteral("method=%1 route=- fault=\"dropped\"")
                      .arg(QString::fromLatin1(parsed.method)));
        socket->abort();
        return true;
    }
    const Router::Result result =
        fault == ReadFault::serverError
            ? Router::Result{Reply::failure(ApiError::internal()), QStringLiteral("-"),
                             QStringLiteral("faulted read"), 0}
            : m_router.dispatch(parsed);
    if (m_log) {
        QString line = QStringLiteral("method=%1 route=%2 status=%3")
                           .arg(QString::fromLatin1(parsed.method), result.route)
                           .arg(result.reply.status);
        if (result.refusalCode != 0)
            line += QStringLiteral(" code=%1").arg(result.refusalCode);
        if (!result.fault.isEmpty())
            line += QStringLiteral(" fault=\"%1\"").arg(result.fault);
        m_log(line);
    }

    if (result.reply.dropConnection) {
        socket->abort();
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    const Reply &reply = result.reply;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
    return true;
}

} // namespace orvat::standin
