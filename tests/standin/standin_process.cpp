#include "standin_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>

namespace orvat::test {

StandinProcess::StandinProcess(Options options)
    : m_options(std::move(options))
{}

StandinProcess::~StandinProcess()
{
    // Gives the child a chance to end on SIGTERM; QProcess's own destructor would kill it.
    stop();
}

QString StandinProcess::defaultExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sorvane-standin"));
}

void StandinProcess::drain()
{
    // Reading empties QProcess's buffers, so the text is appended here to keep the output from the
    // start.
    m_stdout += m_process.readAllStandardOutput();
    m_stderr += m_process.readAllStandardError();
}

bool StandinProcess::start(std::chrono::milliseconds limit)
{
    QStringList arguments{QStringLiteral("--port"), QString::number(m_options.port),
                          QStringLiteral("--data"), m_options.dataDir};
    if (m_options.imPort != 0)
        arguments << QStringLiteral("--im-port") << QString::number(m_options.imPort);
    if (m_options.reset)
        arguments << QStringLiteral("--reset");
    if (m_options.testMode)
        arguments << QStringLiteral("--test");
    if (m_options.control)
        arguments << QStringLiteral("--control");
    if (!m_options.replyLagMs.isEmpty())
        arguments << QStringLiteral("--reply-lag-ms") << m_options.replyLagMs;
    // A test process that dies (a sanitizer abort, a crash) must not leave its
    // stand-in holding the ports the next test needs.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The modifier has to be set before this call: it runs in the child between fork and exec, and
    // the death signal it asks for survives the exec.
    m_process.start(m_options.executable, arguments);

    static const QRegularExpression ready(
        QStringLiteral("^listening on http://127\\.0\\.0\\.1:([0-9]+)$"),
        QRegularExpression::MultilineOption);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limit.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForReadyRead(20);
        drain();
        const auto match = ready.match(QString::fromUtf8(m_stdout));
        if (match.hasMatch()) {
            // Port 0 in the options is passed on as it is, so the real port is known only from
            // this line.
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            return true;
        }
        if (m_process.state() == QProcess::NotRunning) {
            // Picks up what the child wrote between the last read and its end, such as why it gave
            // up.
            drain();
            return false;
        }
    }
    return false;
}

void StandinProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Waits up to 5 seconds after SIGTERM, then up to 5 more after SIGKILL.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    drain();
}

bool StandinProcess::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

int StandinProcess::exitCode() const
{
    return m_process.exitCode();
}

QString StandinProcess::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString StandinProcess::apiBaseUrl() const
{
    return origin() + QStringLiteral("/api/v1");
}

QString StandinProcess::output()
{
    drain();
    return QString::fromUtf8(m_stdout);
}

QString StandinProcess::errors()
{
    drain();
    return QString::fromUtf8(m_stderr);
}

} // namespace orvat::test
