// sorvane-standin: the local stand-in of the Sorvane service for `make run`
// and the end-to-end tests.
#include "command_line.h"
#include "standin_server.h"

#include <QGuiApplication>
#include <cstdio>

using namespace orvat::standin;

namespace {
// Flushes after each line because output to a pipe or file is usually buffered in blocks, and a
// waiting reader would not see the line in time.
void printLine(FILE *stream, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

// Exit codes: 2 for a bad command line, 3 when either port cannot be served, 1 for an exception
// while starting or running, 0 after help; otherwise the event loop's own code.
int main(int argc, char **argv)
{
    // A GUI application only for fonts (the watermark drawn into published
    // pictures); the stand-in never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable must be set before it.
    // `QCoreApplication::arguments()` below also needs the application object.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvane-standin"));

    QString error;
    const auto options = CommandLine::parse(QCoreApplication::arguments(), &error);
    if (!options) {
        printLine(stderr, QStringLiteral("sorvane-standin: ") + error);
        printLine(stderr, CommandLine::usage());
        return 2;
    }
    if (options->help) {
        printLine(stdout, CommandLine::usage());
        return 0;
    }

    StandinConfig config;
    config.dataDir = options->dataDir;
    config.reset = options->reset;
    config.testMode = options->testMode;
    config.control = options->control;
    config.seedLarge = options->seedLarge;
    config.seedChats = true;
    // Console lines go to stdout and the request log to stderr, so the two can be captured
    // separately.
    config.console = [](const QString &line) { printLine(stdout, line); };
    config.requestLog = [](const QString &line) {
        printLine(stderr, QStringLiteral("standin.http ") + line);
    };

    try {
        // The server lives inside the `try` block, so it stays alive while `exec()` runs and is
        // destroyed before `app`.
        StandinServer server(std::move(config));
        server.setReplyLag(options->replyLag);
        const quint16 port = server.listen(options->port);
        if (port == 0) {
            // `port` is 0 here, so the message quotes the requested one.
            printLine(stderr, QStringLiteral("sorvane-standin: cannot listen on 127.0.0.1:%1 "
                                             "(is the port already in use?)")
                                  .arg(options->port));
            return 3;
        }
        const quint16 imPort = server.listenIm(options->imPort);
        if (imPort == 0) {
            printLine(stderr, QStringLiteral("sorvane-standin: cannot serve the IM service on "
                                             "127.0.0.1:%1 (is the port already in use?)")
                                  .arg(options->imPort));
            return 3;
        }
        // Both lines are printed only after both listeners have started, so whoever waits for
        // "listening on" can count on the IM port too.
        printLine(stdout, QStringLiteral("IM service on %1").arg(server.imServiceUrl()));
        printLine(stdout, QStringLiteral("listening on http://127.0.0.1:%1").arg(port));
        return QCoreApplication::exec();
    } catch (const std::exception &e) {
        printLine(stderr, QStringLiteral("sorvane-standin: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}
