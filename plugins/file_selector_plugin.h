#pragma once

#include "channel_binding.h"

#include <QFileDialog>
#include <QPointer>

namespace orvat {

class PluginRegistrar;

// Open panels: "openFiles", "getSavePath" and "getDirectoryPath". One dialog at
// a time, opened asynchronously over the main window.
class FileSelectorPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    FileSelectorPlugin(BinaryMessenger *messenger, QWidget *window, QObject *parent = nullptr);

private:
    void handle(const MethodCall &call, const MethodReply &reply);

    ChannelBinding m_channel;
    QPointer<QWidget> m_window;
    QPointer<QFileDialog> m_dialog;
};

} // namespace orvat
