#pragma once

#include "http/reply_lag.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

// `sorvane-standin [--port N] [--im-port N] [--data DIR] [--reset] [--test] [--control]
// [--seed-large] [--reply-lag-ms N|N-M] [--help]`.
struct CommandLine
{
    quint16 port = 0;   // 0: any free port
    quint16 imPort = 0; // the IM service's WebSocket; 0: any free port
    QString dataDir;    // default: <XDG data home>/sorvane-standin
    bool reset = false;
    bool testMode = false;
    bool control = false;
    bool seedLarge = false;
    ReplyLag replyLag; // none unless --reply-lag-ms
    bool help = false; // --help or -h: print the usage and stop

    // The options of `arguments` (program name first), or the reason they
    // are refused in `error`.
    static std::optional<CommandLine> parse(const QStringList &arguments, QString *error);
    static QString usage();
    static QString defaultDataDir();
};

} // namespace orvat::standin
