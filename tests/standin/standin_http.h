#pragma once

// Talks to a running stand-in over real HTTP (QNetworkAccessManager) and
// waits for each answer on the event loop.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace orvat::test {

struct HttpResult
{
    int status = 0; // 0: no HTTP answer at all
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    nlohmann::json json; // null when the body is not JSON

    std::optional<QByteArray> header(const QByteArray &name) const;
    // The envelope's code, or -1 without one.
    long long code() const;
    const nlohmann::json &data() const;
    std::string message() const;
};

class StandinHttp
{
public:
    explicit StandinHttp(QString origin);

    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    HttpResult send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const Headers &headers = {});
    // JSON body (content type set) and an optional bearer token.
    HttpResult json(const QByteArray &method, const QString &path, const nlohmann::json &body,
                    const QString &token = {});
    HttpResult get(const QString &path, const QString &token = {});
    HttpResult del(const QString &path, const QString &token = {});

    const QString &origin() const { return m_origin; }

private:
    QString m_origin;
    QNetworkAccessManager m_manager;
};

// Opens a raw TCP connection to the port and writes `bytes` on it; the
// connection stays open as long as the socket lives.
std::unique_ptr<QTcpSocket> rawSend(quint16 port, const QByteArray &bytes);

} // namespace orvat::test
