/*
 * Turns Qt's asynchronous networking into plain calls: a request is sent, the event loop runs
 * until the reply is finished, and the answer is copied into an HttpResult. json(), get() and
 * del() only prepare headers and body and pass them to send(). rawSend() goes around HTTP and
 * writes bytes to a socket, using the same wait.
 */
#include "standin_http.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace orvat::test {

namespace {
// Keeps processing events while it waits, because a server in the same thread could not answer if
// this blocked. The condition is tested before the time, so one that already holds returns true at
// once.
bool waitFor(const std::function<bool()> &done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}
} // namespace

std::optional<QByteArray> HttpResult::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// The value -1 covers a body that is not JSON, a missing code and a code that is no integer, so
// tests can compare without checking first.
long long HttpResult::code() const
{
    if (!json.is_object() || !json.contains("code") || !json["code"].is_number_integer())
        return -1;
    return json["code"].get<long long>();
}

// Returns a reference into this result, or to a static null that outlives the call. On a
// temporary, as in get(path).data(), the value must be copied within the same statement. The key
// is tested first because reading a missing key of a const object is undefined.
const nlohmann::json &HttpResult::data() const
{
    static const nlohmann::json null;
    if (!json.is_object() || !json.contains("data"))
        return null;
    return json["data"];
}

std::string HttpResult::message() const
{
    if (!json.is_object() || !json.contains("message") || !json["message"].is_string())
        return {};
    return json["message"].get<std::string>();
}

StandinHttp::StandinHttp(QString origin)
    : m_origin(std::move(origin))
{}

HttpResult StandinHttp::send(const QByteArray &method, const QString &path, const QByteArray &body,
                             const Headers &headers)
{
    QNetworkRequest request(QUrl(m_origin + path));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_manager.sendCustomRequest(request, method, body);
    const bool finished = waitFor([reply] { return reply->isFinished(); });
    HttpResult result;
    // On a timeout the result keeps its defaults, so the caller sees status 0 and a null json.
    if (!finished) {
        reply->abort();
        reply->deleteLater();
        return result;
    }
    // Without an HTTP answer, such as a refused connection, the attribute is unset and toInt()
    // gives 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    // The last argument turns exceptions off, so a body that is not JSON gives a discarded value,
    // which is replaced by null below. An empty body ends up as null in the same way.
    result.json = nlohmann::json::parse(
        result.body.constData(), result.body.constData() + result.body.size(), nullptr, false);
    if (result.json.is_discarded())
        result.json = nullptr;
    reply->deleteLater();
    return result;
}

HttpResult StandinHttp::json(const QByteArray &method, const QString &path,
                             const nlohmann::json &body, const QString &token)
{
    Headers headers{{"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toLatin1()});
    return send(method, path, QByteArray::fromStdString(body.dump()), headers);
}

HttpResult StandinHttp::get(const QString &path, const QString &token)
{
    Headers headers;
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toLatin1()});
    return send("GET", path, {}, headers);
}

HttpResult StandinHttp::del(const QString &path, const QString &token)
{
    Headers headers;
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toLatin1()});
    return send("DELETE", path, {}, headers);
}

// The outcome of the two waits is not reported, so a caller that depends on the connection has to
// look at the socket's state. An empty write buffer means that the bytes have left Qt, not that
// the server has read them.
std::unique_ptr<QTcpSocket> rawSend(quint16 port, const QByteArray &bytes)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; });
    socket->write(bytes);
    waitFor([&] { return socket->bytesToWrite() == 0; });
    return socket;
}

} // namespace orvat::test
