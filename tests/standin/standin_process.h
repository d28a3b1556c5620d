#pragma once

// Runs `sorvane-standin` as a child process on a free port, for tests that
// drive real executables against it. It is stopped when this is destroyed.

#include <QProcess>
#include <QString>
#include <chrono>

namespace orvat::test {

class StandinProcess
{
public:
    struct Options
    {
        QString dataDir;      // required
        bool reset = true;    // start from the seeded world
        bool testMode = true; // every SMS code "123456"
        quint16 port = 0;     // 0: a free port
        quint16 imPort = 0;   // 0: no IM service
        QString executable = defaultExecutable();
        bool control = false; // serve the control under /control
        // "N" or "N-M" milliseconds on every answer (--reply-lag-ms); by
        // default the tests' SORVANE_TEST_REPLY_LAG_MS, so a soak slows the
        // stand-in the roads talk to as it slows the unit tests' server.
        QString replyLagMs = qEnvironmentVariable("SORVANE_TEST_REPLY_LAG_MS");
    };

    explicit StandinProcess(Options options);
    ~StandinProcess();
    StandinProcess(const StandinProcess &) = delete;
    StandinProcess &operator=(const StandinProcess &) = delete;

    // Starts it and waits for its "listening on http://127.0.0.1:N" line.
    // False when it ended or stayed silent for `limit`; errors() tells why.
    bool start(std::chrono::milliseconds limit = std::chrono::seconds(20));
    void stop();

    bool running() const;
    int exitCode() const;
    quint16 port() const { return m_port; }
    QString origin() const;     // "http://127.0.0.1:<port>"
    QString apiBaseUrl() const; // origin + "/api/v1"
    // Its console (standard output) and its standard error so far.
    QString output();
    QString errors();

    // sorvane-standin next to the running (test) executable.
    static QString defaultExecutable();

private:
    void drain();

    Options m_options;
    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
    quint16 m_port = 0;
};

} // namespace orvat::test
