#include "app_delegate.h"

#include "engine/engine_host.h"
#include "main_window.h"
#include "plugins/qt_translations.h"

#include <QApplication>

namespace orvat {

namespace {

// Closing a page or overlay resumes whoever waits for it on a later turn of
// the loop; after the last turn those waits would stay suspended for good.
void settleWhatTheWindowLeft()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int runApplication(QApplication &app)
{
    // Closing the only window quits the app.
    app.setQuitOnLastWindowClosed(true);
    app.setApplicationName(QStringLiteral("Sorvane"));
    app.setApplicationDisplayName(QStringLiteral("Sorvane"));
    // Qt's own texts (dialogs, text fields' menus) in the app's language.
    installQtChineseTranslations();

    int code = 0;
    {
        MainWindow window;
        EngineHost *engine = window.attachEngine();
        if (const auto failure = engine->runModule(QCoreApplication::applicationDirPath()))
            engine->log()->log(QStringLiteral("orvat.runner"),
                               QStringLiteral("module_load_failed reason=") + *failure);
        window.show();
        code = app.exec();
    }
    settleWhatTheWindowLeft();
    return code;
}

} // namespace orvat
