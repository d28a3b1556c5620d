/*
 * Starts the app in an order that matters: names first, then the arguments, the attempt to hand
 * the link over, listening, the window with its engine, the module and last the event loop. A link
 * that this start keeps goes to the links plug-in as the initial link; links received later are
 * delivered to the same plug-in.
 */
#include "app_delegate.h"

#include "app_instance_channel.h"
#include "engine/engine_host.h"
#include "main_window.h"
#include "plugins/app_links_plugin.h"
#include "plugins/qt_translations.h"
#include "share_link_argument.h"

#include <QApplication>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.runner");

void bringForward(QWidget &window)
{
    // show() would leave a minimised window minimised, so that case needs showNormal(); otherwise
    // show() keeps a maximised window as it is.
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int runApplication(QApplication &app)
{
    // Closing the only window quits the app.
    app.setQuitOnLastWindowClosed(true);
    // The app data folder depends on this name and the socket name is a hash of that folder, so
    // this must come before the instance channel is built.
    app.setApplicationName(QStringLiteral("Sorvane"));
    app.setApplicationDisplayName(QStringLiteral("Sorvane"));

    // Qt has taken its own options out of the arguments by now.
    const QStringList arguments = app.arguments().mid(1);
    const QString shareOrigin = builtShareOrigin();
    const std::optional<QString> link = shareLinkArgument(arguments, shareOrigin);
    AppInstanceChannel instance(
        AppInstanceChannel::serverNameForThisProfile(),
        [shareOrigin](const QString &text) { return parseShareLink(text, shareOrigin); });
    // The window already open on this profile shows the link instead.
    if (link && instance.handOff(*link))
        return 0;
    const bool listening = instance.listen();

    // Qt's own texts (dialogs, text fields' menus) in the app's language.
    installQtChineseTranslations();

    MainWindow window;
    EngineHost *engine = window.attachEngine();
    PlatformLog *log = engine->log();
    // Only the number of arguments is logged, not their text.
    if (!arguments.isEmpty() && !link)
        log->log(kTag, QStringLiteral("share_link_ignored arguments=") +
                           QString::number(arguments.size()));
    // Not fatal: the app runs on, but later starts cannot hand their links to this window.
    if (!listening)
        log->log(kTag, QStringLiteral("app_links_not_listening"));
    AppLinksPlugin *links = AppLinksPlugin::registeredIn(*engine->pluginRegistry());
    // Set before runModule(), so the link is already in place when the module starts.
    if (links && link)
        links->setInitialLink(*link);
    QObject::connect(&instance, &AppInstanceChannel::linkReceived, &window,
                     [links, &window](const QString &received) {
                         if (links)
                             links->deliver(received);
                         bringForward(window);
                     });
    QObject::connect(&instance, &AppInstanceChannel::linkRefused, &window, [log] {
        log->log(kTag, QStringLiteral("share_link_refused source=local_socket"));
    });

    // A module that fails to load is only logged; the window still opens and the event loop still
    // runs.
    if (const auto failure = engine->runModule(QCoreApplication::applicationDirPath()))
        log->log(kTag, QStringLiteral("module_load_failed reason=") + *failure);
    window.show();
    return app.exec();
}

} // namespace orvat
