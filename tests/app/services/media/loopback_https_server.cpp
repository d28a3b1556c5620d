/*
 * Serves scripted HTTP answers over TLS on the loopback address, with a key and certificate
 * generated in the constructor. Each connection is wrapped in an encrypted socket, its request is
 * collected until the blank line that ends the headers, and the path then selects the answer. The
 * socket is either answered and closed, or kept in m_held for the test to write to. Everything
 * runs on the event loop, so a test must keep that loop running while it waits, and must script a
 * path before requesting it, because an unknown path gets a 404.
 */
#include "loopback_https_server.h"

#include "tests/support/wait_until.h"

#include <QSslKey>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace orvat::test {

namespace {

// Runs a PEM writer into memory and returns the text. The void pointer lets one helper serve both
// certificate and key. data points into the BIO's own memory, so it is copied before the BIO is
// freed.
QByteArray pemOf(int (*write)(BIO *, void *), void *object)
{
    BIO *bio = BIO_new(BIO_s_mem());
    write(bio, object);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return pem;
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension is freed here.
void addExtension(X509 *certificate, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A self-signed certificate for 127.0.0.1 and its key, as PEM.
std::pair<QByteArray, QByteArray> makeCertificate()
{
    // An elliptic curve key, which the constructor must load as QSsl::Ec.
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    // Versions are counted from zero, so 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago until a day from now, so the certificate can be used at once.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    // Clients compare the address in the URL with this entry, so it has to be an IP entry for
    // 127.0.0.1.
    addExtension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(certificate, NID_ext_key_usage, "serverAuth");
    // Signing comes last because the signature covers all the fields and extensions set above.
    X509_sign(certificate, key, EVP_sha256());

    const QByteArray certificatePem =
        pemOf([](BIO *bio, void *x) { return PEM_write_bio_X509(bio, static_cast<X509 *>(x)); },
              certificate);
    const QByteArray keyPem = pemOf(
        [](BIO *bio, void *k) {
            return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY *>(k), nullptr, nullptr, 0,
                                            nullptr, nullptr);
        },
        key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return {certificatePem, keyPem};
}

// Ends only the status line. The caller still adds headers and the blank line.
QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + (status < 400 ? " OK" : " Error") + "\r\n";
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer()
{
    const auto [certificatePem, keyPem] = makeCertificate();
    m_certificate = QSslCertificate(certificatePem, QSsl::Pem);
    m_serverTls = QSslConfiguration::defaultConfiguration();
    m_serverTls.setLocalCertificate(m_certificate);
    m_serverTls.setPrivateKey(QSslKey(keyPem, QSsl::Ec, QSsl::Pem));
    m_serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // No port is given, so the system picks a free one, and url() reads it back through
    // serverPort().
    if (!listen(QHostAddress::LocalHost))
        throw std::runtime_error("loopback server cannot listen");
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    // A held socket deletes itself after disconnecting, which turns its QPointer null, hence the
    // check.
    for (const auto &socket : std::as_const(m_held))
        if (socket)
            socket->abort();
}

QString LoopbackHttpsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}

QSslConfiguration LoopbackHttpsServer::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({m_certificate});
    return tls;
}

// The bytes go out exactly as given, so raw must include its own status line and headers. A second
// call for the same path replaces the first answer.
void LoopbackHttpsServer::serve(const QString &path, const QByteArray &raw)
{
    m_answers.insert(path, raw);
}

// Holding takes precedence over an answer served for the same path.
void LoopbackHttpsServer::hold(const QString &path)
{
    m_heldPaths.append(path);
}

// The count covers all requests held since the start, closed ones included, so waiting for a
// second one means passing 2.
bool LoopbackHttpsServer::waitForHeld(int count)
{
    return waitUntil([&] { return heldCount() >= count; });
}

// extraHeaders is inserted as it is, so each header in it must end with its own line break.
QByteArray LoopbackHttpsServer::response(int status, const QByteArray &body, Framing framing,
                                         const QByteArray &extraHeaders)
{
    QByteArray raw = statusLine(status) + extraHeaders;
    switch (framing) {
    case Framing::ContentLength:
        return raw + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    case Framing::Chunked:
        raw += "Transfer-Encoding: chunked\r\n\r\n";
        // Chunk sizes are hexadecimal, so a 26-byte body is announced as 1a. A chunk of size zero
        // ends the body, so an empty body must not write one of its own before the final one.
        if (!body.isEmpty())
            raw += QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
        return raw + "0\r\n\r\n";
    case Framing::UntilClose:
        return raw + "Connection: close\r\n\r\n" + body;
    }
    return raw;
}

// The length need not match what is sent later, so a test can announce more than it writes.
QByteArray LoopbackHttpsServer::head(int status, qint64 contentLength)
{
    return statusLine(status) + "Content-Length: " + QByteArray::number(contentLength) + "\r\n\r\n";
}

QByteArray LoopbackHttpsServer::openEndedHead(int status)
{
    return statusLine(status) + "Connection: close\r\n\r\n";
}

void LoopbackHttpsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_serverTls);
    // Sends small writes at once, so that pieces written by a test are not held back to be merged.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Connected before the handshake starts, so no signal can be missed.
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void LoopbackHttpsServer::readRequest(QSslSocket *socket)
{
    // A request may arrive in several reads, so the bytes are gathered per socket until the
    // headers are complete.
    QByteArray &request = m_partial[socket];
    request += socket->readAll();
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // From "GET /a.png HTTP/1.1" the second word is the path, including any query. The path is
    // copied out before the entry that request refers to is removed.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    m_partial.remove(socket);
    m_requestedPaths.append(path);
    if (m_heldPaths.contains(path)) {
        m_held.append(socket);
        return;
    }
    socket->write(m_answers.value(path, response(404, "not found")));
    // Bytes still waiting are sent before the connection closes, and for a body without a length
    // that close marks its end.
    socket->disconnectFromHost();
}

} // namespace orvat::test
