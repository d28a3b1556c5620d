/*
 * Opens a D-Bus connection once on a worker thread and shares it with everyone who asks, then
 * answers whether a service can be reached over it. The first request starts the attempt; requests
 * made meanwhile wait for the same settled signal, up to a time limit. The state goes from Idle to
 * Connecting and ends in Connected or Failed, with no way back to Idle.
 */
#include "session_bus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

namespace orvat {

SessionBus::SessionBus(Connector connector, QObject *parent)
    : QObject(parent)
    , m_connector(connector ? std::move(connector)
                            : Connector([] { return QDBusConnection::sessionBus(); }))
{}

SessionBus::~SessionBus()
{
    // Let waiting callers go rather than leave them suspended for ever.
    if (m_state == State::Connecting) {
        // The state changes before the signal, so a waiter resumed by it sees Failed. Waiters
        // share ownership of m_settled, which therefore outlives this object for them.
        m_state = State::Failed;
        emit m_settled->settled();
    }
}

QCoro::Task<std::optional<QDBusConnection>> SessionBus::connection()
{
    start();
    return awaitConnection(QPointer<SessionBus>(this));
}

void SessionBus::start()
{
    // A failed attempt is final for this object: later callers get nothing without a new try.
    if (m_state != State::Idle)
        return;
    m_state = State::Connecting;
    auto watcher = new QFutureWatcher<QDBusConnection>(this);
    // Connected before setFuture below, so that a connector that finishes quickly is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const QDBusConnection connection = watcher->result();
        watcher->deleteLater();
        if (connection.isConnected()) {
            m_connection = connection;
            m_state = State::Connected;
        } else {
            m_state = State::Failed;
        }
        emit m_settled->settled();
    });
    // Opening the bus can block, so the connector runs on a worker thread and must be fit to be
    // called there.
    watcher->setFuture(QtConcurrent::run(m_connector));
}

QCoro::Task<std::optional<QDBusConnection>> SessionBus::awaitConnection(QPointer<SessionBus> bus)
{
    if (bus && bus->m_state == State::Connecting) {
        const std::shared_ptr<SessionBusSettled> settled = bus->m_settled;
        co_await qCoro(settled.get(), &SessionBusSettled::settled, kConnectLimit);
    }
    // After a time-out the state is still Connecting, so this caller gets nothing, but the attempt
    // goes on and a later caller may get the connection.
    if (!bus || bus->m_state != State::Connected)
        co_return std::nullopt;
    // A copy: GCC 12 moves from a member named in co_return, which would leave
    // the kept connection empty for the next caller.
    std::optional<QDBusConnection> connection = bus->m_connection;
    co_return connection;
}

// Counts time-outs and lost connections as missing too, and every start failure through the Spawn
// prefix: Spawn.ServiceNotFound matches, AccessDenied does not.
bool isMissingServiceError(const QString &name)
{
    static const QStringList missing{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
    };
    return missing.contains(name) ||
           name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

namespace {
// Addresses the bus daemon itself and not a service on it, so asking starts nothing.
QDBusMessage busCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}
constexpr int kBusCallLimitMs = 3000;
} // namespace

// True when the name has an owner now or the bus could start one on demand, so an installed
// keychain that is not running yet still counts. Parameters are taken by value because they must
// last across the awaits.
QCoro::Task<bool> isServiceProvided(QDBusConnection connection, QString name)
{
    QDBusMessage owner = busCall(QStringLiteral("NameHasOwner"));
    owner << name;
    QDBusPendingCall ownerCall = connection.asyncCall(owner, kBusCallLimitMs);
    const QDBusMessage owned = co_await ownerCall;
    // An error or a time-out ends the check without the second call, so a silent bus costs one
    // limit of 3000 ms for each name.
    if (owned.type() != QDBusMessage::ReplyMessage)
        co_return false;
    if (!owned.arguments().isEmpty() && owned.arguments().constFirst().toBool())
        co_return true;
    QDBusPendingCall listCall =
        connection.asyncCall(busCall(QStringLiteral("ListActivatableNames")), kBusCallLimitMs);
    const QDBusMessage activatable = co_await listCall;
    if (activatable.type() != QDBusMessage::ReplyMessage || activatable.arguments().isEmpty())
        co_return false;
    co_return activatable.arguments().constFirst().toStringList().contains(name);
}

} // namespace orvat
