/*
 * Plays the desktop's notification service: it records what clients ask for and sends the signals
 * for clicks and closings when a test says so. Notify normally answers at once. While
 * holdNotifyReplies is set, its replies queue up until releaseNotifyReplies(), which lets a test
 * act between the request and its answer.
 */
#include "fake_notification_server.h"

#include <QDBusMessage>

namespace orvat::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer()
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                 QStringLiteral("fake_notification_server")))
{}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake_notification_server"));
}

bool FakeNotificationServer::start()
{
    return m_connection.isConnected() &&
           m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
           m_connection.registerService(kService);
}

void FakeNotificationServer::stop()
{
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &,
                                    const QString &summary, const QString &body,
                                    const QStringList &actions, const QVariantMap &hints, int)
{
    // New notifications count up from 100, while a replacement keeps its id. Two new ones get 100
    // and 101, and replacing 100 then returns 100 without using up a number.
    const uint id = replacesId ? replacesId : m_nextId++;
    notified.append({id, appName, replacesId, summary, body, actions, hints});
    if (holdNotifyReplies) {
        // A delayed reply makes QtDBus drop the value returned below. The real answer is built
        // now, while message() still refers to this call.
        setDelayedReply(true);
        m_heldReplies.append(message().createReply(id));
    }
    return id;
}

void FakeNotificationServer::releaseNotifyReplies()
{
    // The queue is emptied before sending, so a second release does not answer the same call
    // twice.
    for (const QDBusMessage &reply : std::exchange(m_heldReplies, {}))
        m_connection.send(reply);
}

void FakeNotificationServer::CloseNotification(uint id)
{
    closed.append(id);
    // Reason 3 is a close the client asked for, where closeFromServer() sends 2 for one dismissed
    // by the user. The u suffix keeps the argument unsigned on the wire.
    emitSignal(QStringLiteral("NotificationClosed"), {id, 3u});
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")};
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version,
                                                     QString &specVersion)
{
    // QtDBus sends the reference parameters as further return values after the name.
    vendor = QStringLiteral("Sorvane tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

void FakeNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    emitSignal(QStringLiteral("ActionInvoked"), {id, actionKey});
}

void FakeNotificationServer::closeFromServer(uint id)
{
    emitSignal(QStringLiteral("NotificationClosed"), {id, 2u});
}

void FakeNotificationServer::emitSignal(const QString &name, const QVariantList &arguments)
{
    // The service and its interface share one name, so kService serves as the interface here.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(arguments);
    m_connection.send(signal);
}

} // namespace orvat::test
