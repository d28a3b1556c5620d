#pragma once

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The D-Bus session bus, connected off the UI thread on first use: connecting
// may mean starting a bus or waiting on a dead socket, and the UI must not wait.
// Without a bus the answer is "none" at once; a connection that takes longer
// than the limit also answers "none" (and may still succeed for later callers).
// Tells waiters that connecting has ended. Waiters hold it, so a signal sent
// as the bus goes still reaches them on the next turn.
class SessionBusSettled : public QObject
{
    Q_OBJECT
signals:
    void settled();
};

class SessionBus : public QObject
{
    Q_OBJECT
public:
    using Connector = std::function<QDBusConnection()>;

    // `connector` runs on a worker thread; the default is Qt's session bus.
    explicit SessionBus(Connector connector = {}, QObject *parent = nullptr);
    ~SessionBus() override;

    QCoro::Task<std::optional<QDBusConnection>> connection();

    static constexpr std::chrono::milliseconds kConnectLimit{3000};

private:
    enum class State { Idle, Connecting, Connected, Failed };

    void start();
    static QCoro::Task<std::optional<QDBusConnection>> awaitConnection(QPointer<SessionBus> bus);

    Connector m_connector;
    State m_state = State::Idle;
    std::optional<QDBusConnection> m_connection;
    std::shared_ptr<SessionBusSettled> m_settled = std::make_shared<SessionBusSettled>();
};

// Error names that mean nobody provides the service (rather than that it failed).
bool isMissingServiceError(const QString &dbusErrorName);

// Whether `name` has an owner on the bus or can be started by it. Asks the bus
// asynchronously; a bus that does not answer counts as "no".
QCoro::Task<bool> isServiceProvided(QDBusConnection connection, QString name);

} // namespace orvat
