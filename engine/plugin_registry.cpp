/*
 * Creates one registrar per plug-in key on first request and hands the same one back after that,
 * as a child deleted with the registry.
 */
#include "plugin_registry.h"

namespace orvat {

PluginRegistry::PluginRegistry(BinaryMessenger *messenger, PlatformViewRegistry *views,
                               PlatformLog *log, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
    , m_views(views)
    , m_log(log)
    , m_window(window)
{}

PluginRegistrar *PluginRegistry::registrarForPlugin(const QString &pluginKey)
{
    if (auto existing = findChild<PluginRegistrar *>(pluginKey, Qt::FindDirectChildrenOnly))
        return existing;
    auto registrar = new PluginRegistrar(pluginKey, m_messenger, m_views, m_log, m_window, this);
    // The findChild lookup above matches this name; without it, each call would make another
    // registrar.
    registrar->setObjectName(pluginKey);
    m_order.append(pluginKey);
    return registrar;
}


} // namespace orvat
