/*
 * Holds borrowed host services for one plug-in and owns the plug-in's objects through Qt
 * parenting, so they are deleted with the registrar.
 */
#include "plugin_registrar.h"

namespace orvat {

PluginRegistrar::PluginRegistrar(QString pluginKey, BinaryMessenger *messenger,
                                 PlatformViewRegistry *views, PlatformLog *log, QWidget *window,
                                 QObject *parent)
    : QObject(parent)
    , m_pluginKey(std::move(pluginKey))
    , m_messenger(messenger)
    , m_views(views)
    , m_log(log)
    , m_window(window)
{}

void PluginRegistrar::addPlugin(QObject *plugin)
{
    plugin->setParent(this);
}

} // namespace orvat
