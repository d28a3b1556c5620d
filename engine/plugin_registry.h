#pragma once

#include "plugin_registrar.h"

#include <QStringList>

namespace orvat {

// Hands out one registrar per plug-in and remembers the order they were asked for.
class PluginRegistry : public QObject
{
    Q_OBJECT
public:
    PluginRegistry(BinaryMessenger *messenger, PlatformViewRegistry *views, PlatformLog *log,
                   QWidget *window, QObject *parent = nullptr);

    PluginRegistrar *registrarForPlugin(const QString &pluginKey);

    // Keys in the order their registrars were taken.
    QStringList registrationOrder() const { return m_order; }
    bool hasPlugin(const QString &pluginKey) const { return m_order.contains(pluginKey); }


private:
    BinaryMessenger *m_messenger;
    PlatformViewRegistry *m_views;
    QPointer<PlatformLog> m_log;
    QPointer<QWidget> m_window;
    QStringList m_order;
};

} // namespace orvat
