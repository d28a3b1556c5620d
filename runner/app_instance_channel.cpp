/*
 * Passes a link from one start of the app to another over a local socket. On the listening side,
 * listen() takes the name, accept() wires up each connection, and readFrom() gathers one line, has
 * it parsed, answers "ok" or "no" and emits a signal. On the sending side, handOff() writes the
 * line and blocks until the answer or a timeout. Both sides must compute the same name for the
 * same user and profile.
 */
#include "app_instance_channel.h"

#include "share_link_argument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <unistd.h>

namespace orvat {

namespace {

const QByteArray kAccepted = QByteArrayLiteral("ok\n");
const QByteArray kRefused = QByteArrayLiteral("no\n");
// A socket path must fit sockaddr_un; longer runtime folders fall back to a name.
constexpr int kMaxSocketPath = 100;

} // namespace

AppInstanceChannel::AppInstanceChannel(QString serverName, LinkParser parser, QObject *parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
    , m_parser(std::move(parser))
{}

AppInstanceChannel::~AppInstanceChannel() = default;

QString AppInstanceChannel::serverNameFor(const QString &profileDirectory)
{
    // Made absolute and cleaned so that spellings of one folder hash alike: "/a/b/" and "/a/./b"
    // both become "/a/b".
    const QByteArray profile =
        QDir::cleanPath(QFileInfo(profileDirectory).absoluteFilePath()).toUtf8();
    const QString user = QString::number(::getuid());
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(user.toUtf8() + '\0' + profile, QCryptographicHash::Sha256)
            .toHex()
            .left(24));
    const QString name = QStringLiteral("sorvane-") + user + QLatin1Char('-') + hash;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString path = QDir(runtime).filePath(name);
        // With "/run/user/1000" as the runtime folder the path is 15 + 13 + 24 = 52 characters and
        // fits.
        if (path.size() <= kMaxSocketPath)
            return path;
    }
    return name;
}

QString AppInstanceChannel::serverNameForThisProfile()
{
    return serverNameFor(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool AppInstanceChannel::isInstanceRunning() const
{
    QLocalSocket probe;
    // The probe sends no data, so the listening side does not reach readFrom() for it and emits no
    // signal.
    probe.connectToServer(m_serverName);
    const bool running = probe.waitForConnected(kTimeoutMs);
    probe.abort();
    return running;
}

bool AppInstanceChannel::handOff(const QString &link) const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < kAccepted.size()) {
        // Bytes already buffered are checked first, because waitForReadyRead() waits for new ones
        // and could time out with the answer at hand.
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(kTimeoutMs))
            break;
        answer += socket.read(kAccepted.size() - answer.size());
    }
    socket.abort();
    // A refusal, a timeout and a cut-off answer all compare unequal, so each gives false.
    return answer == kAccepted;
}

bool AppInstanceChannel::listen()
{
    // Without this, a second call would probe its own socket, find it live and return false.
    if (isListening())
        return true;
    // Qt moves a socket with access options over whatever has the name, so
    // a live instance is asked first and left alone.
    if (isInstanceRunning())
        return false;
    // Left behind by an instance that did not end cleanly.
    QLocalServer::removeServer(m_serverName);
    // If listen() fails the pointer deletes the server and m_server stays null; after release()
    // the QObject parent owns it.
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName))
        return false;
    m_server = server.release();
    connect(m_server, &QLocalServer::newConnection, this, &AppInstanceChannel::accept);
    return true;
}

bool AppInstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void AppInstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A start that connects and says nothing is not waited for.
        QTimer::singleShot(kTimeoutMs, socket, [socket] { socket->abort(); });
        // Data that came before readyRead was connected would not be announced again.
        if (socket->bytesAvailable())
            readFrom(socket);
    }
}

void AppInstanceChannel::readFrom(QLocalSocket *socket)
{
    // One line, no longer than a link and its newline.
    constexpr qint64 limit = kShareLinkMaxLength + 1;
    // A line may arrive in pieces, so the part read so far is kept on the socket and goes away
    // with it. A stored newline means the line was already answered, and later bytes are ignored.
    QByteArray line = socket->property("orvat.line").toByteArray();
    if (line.contains('\n'))
        return;
    line += socket->read(limit - line.size());
    const qsizetype end = line.indexOf('\n');
    if (end < 0) {
        // If the longest link were 10 bytes, the limit would be 11: ten bytes and a newline fit,
        // eleven bytes without a newline are refused.
        if (line.size() >= limit) {
            socket->abort();
            emit linkRefused();
            return;
        }
        socket->setProperty("orvat.line", line);
        return;
    }
    // Stored with its newline before answering, so another readyRead returns early and cannot
    // answer or signal twice.
    socket->setProperty("orvat.line", line);
    const QByteArray text = line.left(end);
    // Latin-1 keeps every byte one character, so nothing outside ASCII slips
    // through a decoder into a link.
    const std::optional<QString> link =
        m_parser ? m_parser(QString::fromLatin1(text)) : std::nullopt;
    socket->write(link ? kAccepted : kRefused);
    // Closes only after the pending answer is written; abort() would drop it.
    socket->disconnectFromServer();
    if (link)
        emit linkReceived(*link);
    else
        emit linkRefused();
}

} // namespace orvat
