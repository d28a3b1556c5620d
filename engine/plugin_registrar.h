#pragma once

#include "platform_log.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orvat {

class BinaryMessenger;
class PlatformLog;
class PlatformViewRegistry;

// What the host gives one plug-in: the messenger to install its channels on, the
// platform log, the main window to parent dialogs to, and ownership of the
// plug-in's objects.
class PluginRegistrar : public QObject
{
    Q_OBJECT
public:
    PluginRegistrar(QString pluginKey, BinaryMessenger *messenger, PlatformViewRegistry *views,
                    PlatformLog *log, QWidget *window, QObject *parent = nullptr);

    const QString &pluginKey() const { return m_pluginKey; }
    BinaryMessenger *messenger() const { return m_messenger; }
    PlatformViewRegistry *platformViews() const { return m_views; }
    PlatformLog *log() const { return m_log; }
    QWidget *window() const { return m_window; }

    // The registrar owns the plug-in instance from here on.
    void addPlugin(QObject *plugin);

private:
    QString m_pluginKey;
    BinaryMessenger *m_messenger;
    PlatformViewRegistry *m_views;
    QPointer<PlatformLog> m_log;
    QPointer<QWidget> m_window;
};

} // namespace orvat
