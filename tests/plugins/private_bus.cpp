/*
 * Starts a dbus-daemon as a child process with a configuration written for it, and stops it again
 * on destruction. The constructor does all the work in order: find the program, write the
 * configuration, start the daemon and read the address it prints. It does not throw; a step that
 * fails leaves the address empty and puts the reason in m_why, so callers check the address first.
 */
#include "private_bus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

namespace orvat::test {

namespace {
// Listens in our own folder, lets everybody talk, and has no service folders,
// so nothing can be activated on it.
QByteArray configFor(const QString &socketDir)
{
    // The daemon picks the socket's name inside the folder itself, which is why its address has to
    // be read back from its output.
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir=") +
           socketDir.toUtf8() +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}
} // namespace

PrivateBus::PrivateBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(configFor(m_dir.path())) < 0) {
        m_why = QStringLiteral("could not write the bus configuration");
        return;
    }
    // Flushes the configuration to disk before the daemon opens it.
    file.close();

    // Without forking the daemon stays our child, so its state can be watched and it can be
    // stopped. Descriptor 1 is its standard output, read below.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
    // The daemon prints its address once it listens.
    if (!m_daemon.waitForStarted(10000)) {
        m_why = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    // Output may come in pieces, so this waits for a whole line. It also ends when the daemon
    // exits or when 10 seconds in total have passed.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running &&
           !deadline.hasExpired())
        m_daemon.waitForReadyRead(int(deadline.remainingTime()));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_why = QStringLiteral("dbus-daemon printed no address: ") +
                QString::fromUtf8(m_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    // Asks politely first and kills after 5 seconds. The last wait sees the process gone before
    // m_dir, destroyed after m_daemon, removes the socket's folder.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

} // namespace orvat::test
