#include "app_delegate.h"

#include "engine/engine_host.h"
#include "main_window.h"
#include "plugins/qt_translations.h"

#include <QApplication>

namespace orvat {

int runApplication(QApplication &app)
{
    // Closing the only window quits the app.
    app.setQuitOnLastWindowClosed(true);
    app.setApplicationName(QStringLiteral("Sorvane"));
    app.setApplicationDisplayName(QStringLiteral("Sorvane"));
    // Qt's own texts (dialogs, text fields' menus) in the app's language.
    installQtChineseTranslations();

    MainWindow window;
    EngineHost *engine = window.attachEngine();
    if (const auto failure = engine->runModule(QCoreApplication::applicationDirPath()))
        engine->log()->log(QStringLiteral("orvat.runner"),
                           QStringLiteral("module_load_failed reason=") + *failure);
    window.show();
    return app.exec();
}

} // namespace orvat
