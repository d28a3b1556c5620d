#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace orvat::test {

// A D-Bus daemon of our own that offers no service and can start none: what a
// desktop session without a keyring or a notification daemon looks like. It
// stops when this object goes.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon could not be started (why() says why).
    const QString &address() const { return m_address; }
    const QString &why() const { return m_why; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_why;
};

} // namespace orvat::test
