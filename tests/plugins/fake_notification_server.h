#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace orvat::test {

// A freedesktop notification service on the session bus, on a connection of its
// own, that records what it is asked and clicks on request.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    // Takes the service name; false when the bus or the name is not to be had.
    bool start();
    void stop();

    void invokeAction(uint id, const QString &actionKey);
    void closeFromServer(uint id);

    // While set, Notify is recorded at once but answered only by
    // releaseNotifyReplies(): a service that is slow to answer.
    bool holdNotifyReplies = false;
    void releaseNotifyReplies();

    QList<Notification> notified;
    QList<uint> closed;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    void emitSignal(const QString &name, const QVariantList &arguments);

    QDBusConnection m_connection;
    uint m_nextId = 100;
    QList<QDBusMessage> m_heldReplies;
};

} // namespace orvat::test
