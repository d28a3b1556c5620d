/*
 * Hands links from outside to the module over two channels. The start-up link is kept until the
 * module asks for it by method call, while later links go out as events, or wait in a short list
 * until somebody listens. The event channel's listen handler is wrapped so that a new listener
 * gets the waiting links right after it has been accepted.
 */
#include "app_links_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "engine/plugin_registry.h"
#include "plugin_keys.h"

#include <QPointer>

namespace orvat {

void AppLinksPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new AppLinksPlugin(registrar->messenger()));
}

AppLinksPlugin *AppLinksPlugin::registeredIn(const PluginRegistry &registry)
{
    const QString key = QString::fromLatin1(plugin_keys::kAppLinks);
    if (!registry.hasPlugin(key))
        return nullptr;
    // The registrar is found by its object name, which must equal the plugin key, and the plugin
    // is then looked up among the registrar's children.
    const auto *registrar = registry.findChild<PluginRegistrar *>(key, Qt::FindDirectChildrenOnly);
    return registrar ? registrar->findChild<AppLinksPlugin *>() : nullptr;
}

AppLinksPlugin::AppLinksPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kAppLinks),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
    , m_eventChannel(messenger, QString::fromLatin1(channels::kAppLinkEvents), eventHandler())
{}

void AppLinksPlugin::setInitialLink(const QString &link)
{
    m_initialLink = link;
}

void AppLinksPlugin::deliver(const QString &link)
{
    if (m_events.hasListeners()) {
        m_events.send(link);
        return;
    }
    m_waiting.append(link);
    // Drops from the front, so the newest links stay: with four waiting, a fifth pushes out the
    // oldest.
    while (m_waiting.size() > kMaxWaiting)
        m_waiting.removeFirst();
}

void AppLinksPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method != QLatin1String("initialLink")) {
        reply.notImplemented();
        return;
    }
    // Once: a module that starts again must not open the start-up link twice.
    const std::optional<QString> link = std::exchange(m_initialLink, std::nullopt);
    reply.success(link ? QVariant(*link) : QVariant());
}

StreamHandler AppLinksPlugin::eventHandler()
{
    StreamHandler handler = m_events.streamHandler();
    // The handler is handed to the channel and may be called when the plugin is gone; the QPointer
    // is null then and the flush is skipped.
    QPointer<AppLinksPlugin> self(this);
    handler.onListen = [self, listen = handler.onListen](const QVariant &arguments,
                                                         EventSinkPtr sink) {
        // The listener must be registered before the flush, or the waiting links would be sent to
        // nobody. If it is refused, they stay for the next one.
        auto refused = listen(arguments, std::move(sink));
        if (!refused && self)
            self->flushWaiting();
        return refused;
    };
    return handler;
}

void AppLinksPlugin::flushWaiting()
{
    // The list is emptied before sending, so a link that is put on it during the loop is neither
    // lost nor sent twice.
    const QStringList waiting = std::exchange(m_waiting, {});
    for (const QString &link : waiting)
        m_events.send(link);
}

} // namespace orvat
