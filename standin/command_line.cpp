/*
 * Turns the program's arguments into a CommandLine in a single pass from left to right, stopping
 * at the first one it has to refuse. Plain flags set a bool; the four options with a value take
 * the argument after them. A repeated option overwrites the earlier one, so `--port 1 --port 2`
 * leaves 2. The data folder's default is filled in after the pass.
 */
#include "command_line.h"

#include <QDir>
#include <QStandardPaths>

namespace orvat::standin {

// Written by hand and not tied to parse, so a new option, limit or default has to be changed in
// both.
QString CommandLine::usage()
{
    return QStringLiteral("usage: sorvane-standin [--port N] [--im-port N] [--data DIR] [--reset] "
                          "[--test] [--control] [--seed-large] [--reply-lag-ms N|N-M] [--help]\n"
                          "  --port N    listen on 127.0.0.1:N (default: any free port)\n"
                          "  --im-port N the IM service's WebSocket on 127.0.0.1:N\n"
                          "              (default: any free port)\n"
                          "  --data DIR  keep the world in DIR/standin.sqlite\n"
                          "              (default: $XDG_DATA_HOME/sorvane-standin)\n"
                          "  --reset     start from a freshly seeded world\n"
                          "  --test      every SMS code is 123456\n"
                          "  --control   serve the control under /control/ that makes\n"
                          "              the demo world act (standin's *_control.h), e.g.\n"
                          "              POST /control/im-session-status with JSON\n"
                          "              {\"phone\": \"13800000001\", \"account_status\":\n"
                          "              \"provisioning\", \"retry_after_seconds\": 2}\n"
                          "              (active, provisioning or failed)\n"
                          "  --seed-large add the account 13900000000 (code as for every\n"
                          "              account) with 1000 conversations and 5000\n"
                          "              friends, for checks by hand and benchmarks\n"
                          "  --reply-lag-ms N|N-M answer every HTTP request N ms later,\n"
                          "              or a lag drawn per answer from N to M ms, as a\n"
                          "              slow network would (at most 60000)\n"
                          "  -h, --help  print this and exit\n");
}

// Qt's generic data location has no application part, so the program's own folder name is added
// here. This only builds the path and creates nothing.
QString CommandLine::defaultDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("sorvane-standin"));
}

std::optional<CommandLine> CommandLine::parse(const QStringList &arguments, QString *error)
{
    CommandLine options;
    // `error` may be null when the caller doesn't want the reason. It is written only on refusal,
    // so after a success it still holds what it held before.
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Help doesn't end the pass: `--help --bogus` is still refused for its second argument.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--reset")) {
            options.reset = true;
        } else if (arg == QLatin1String("--test")) {
            options.testMode = true;
        } else if (arg == QLatin1String("--control")) {
            options.control = true;
        } else if (arg == QLatin1String("--seed-large")) {
            options.seedLarge = true;
        } else if (arg == QLatin1String("--port") || arg == QLatin1String("--im-port") ||
                   arg == QLatin1String("--data") || arg == QLatin1String("--reply-lag-ms")) {
            // Checked before the index moves on, so an option at the very end is refused instead
            // of read past the list.
            if (i + 1 >= arguments.size())
                return refuse(arg + QStringLiteral(" needs a value"));
            // Moving `i` here keeps the loop from treating the value as an option of its own. The
            // value is taken whatever it looks like: `--data --reset` names a folder "--reset" and
            // resets nothing. The form `--port=80` matches no option and ends as an unknown
            // argument.
            const QString value = arguments[++i];
            if (arg == QLatin1String("--reply-lag-ms")) {
                const std::optional<ReplyLag> lag = ReplyLag::parse(value);
                if (!lag)
                    return refuse(QStringLiteral(
                        "--reply-lag-ms needs milliseconds as N or N-M, at most 60000"));
                options.replyLag = *lag;
                // Lag and folder values leave here, since the code below reads the value as a port
                // number.
                continue;
            }
            if (arg == QLatin1String("--data")) {
                // An empty folder has to be refused at this point, because after the loop an empty
                // dataDir means that none was given and would turn into the default.
                if (value.isEmpty())
                    return refuse(QStringLiteral("--data needs a folder"));
                options.dataDir = value;
                continue;
            }
            bool ok = false;
            const uint port = value.toUInt(&ok);
            // toUInt clears `ok` for text such as "abc" or "-1". The upper limit makes the casts
            // to quint16 lossless: 65535 passes, while 65536 would become 0, which stands for any
            // free port.
            if (!ok || port > 65535)
                return refuse(arg + QStringLiteral(" needs a number from 0 to 65535"));
            if (arg == QLatin1String("--im-port"))
                options.imPort = static_cast<quint16>(port);
            else
                options.port = static_cast<quint16>(port);
        } else {
            return refuse(QStringLiteral("unknown argument: ") + arg);
        }
    }
    // Done last so that the default location is looked up only when no --data was given.
    if (options.dataDir.isEmpty())
        options.dataDir = defaultDataDir();
    return options;
}

} // namespace orvat::standin
