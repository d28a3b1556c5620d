#include "page_bench_world.h"

#include "app/constants/orvat_theme.h"
#include "framework/time/local_time_zone.h"
#include "standin_server.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace orvat::bench {

int runInPageBenchWorld(int argc, char **argv, bool seedLarge,
                        const std::function<int(standin::StandinServer &)> &bench)
{
    // Declared first and so destroyed last: the server's data folder lies inside it and must
    // outlast the server.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", qPrintable(home.path()), 1);
    for (const char *dir : {"cache", "data", "config"})
        QDir(home.path()).mkpath(QString::fromLatin1(dir));
    setenv("XDG_CACHE_HOME", qPrintable(home.filePath(QStringLiteral("cache"))), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath(QStringLiteral("data"))), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As the app's main does.
    readLocalTimeZoneOnce();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sorvane"));
    OrvatTheme::apply(OrvatTheme::light(), app);

    standin::StandinConfig config;
    config.dataDir = home.filePath(QStringLiteral("standin"));
    config.reset = true;
    config.testMode = true;
    config.seedLarge = seedLarge;
    config.console = [](const QString &) {};
    standin::StandinServer server(std::move(config));
    // Port 0 asks for a free port; a result of 0 means that listening failed.
    if (server.listen(0) == 0) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    return bench(server);
}

} // namespace orvat::bench
