#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>

namespace orvat::test {

// An HTTPS server on 127.0.0.1 with a certificate made at run time, answering
// each path with scripted raw bytes, or holding the request so the test can
// write the answer piece by piece:
//
//   LoopbackHttpsServer server;
//   server.serve("/a.png", LoopbackHttpsServer::response(200, png));
//   server.hold("/slow");
//   ... server.waitForHeld(1); server.held(0)->write(...);
//   AttachmentDownloader downloader(clock, server.clientTls());
class LoopbackHttpsServer : public QTcpServer
{
public:
    enum class Framing { ContentLength, Chunked, UntilClose };

    LoopbackHttpsServer();
    ~LoopbackHttpsServer() override;

    QString url(const QString &path) const;
    // A client set-up that trusts this server's certificate only.
    QSslConfiguration clientTls() const;

    // Every request of `path` is answered with `raw` and the connection closed.
    void serve(const QString &path, const QByteArray &raw);
    // Requests of `path` are kept open for held().
    void hold(const QString &path);

    // Paths of the requests received so far, oldest first.
    const QStringList &requestedPaths() const { return m_requestedPaths; }
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // The connection of the index-th held request.
    QSslSocket *held(int index) const { return m_held.value(index); }
    // Runs the event loop until `count` requests are held (false after 10 s).
    bool waitForHeld(int count);

    // A complete answer: status line, headers and `body` in the given framing.
    static QByteArray response(int status, const QByteArray &body,
                               Framing framing = Framing::ContentLength,
                               const QByteArray &extraHeaders = {});
    // A head announcing `contentLength` body bytes.
    static QByteArray head(int status, qint64 contentLength);
    // The head of a body that ends when the connection closes.
    static QByteArray openEndedHead(int status);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequest(QSslSocket *socket);

    QSslConfiguration m_serverTls;
    QSslCertificate m_certificate;
    QHash<QString, QByteArray> m_answers;
    QStringList m_heldPaths;
    QStringList m_requestedPaths;
    QList<QPointer<QSslSocket>> m_held;
    QHash<QSslSocket *, QByteArray> m_partial;
};

} // namespace orvat::test
