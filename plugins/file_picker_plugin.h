#pragma once

#include "channel_binding.h"
#include "session_bus.h"

namespace orvat {

class FileChooser;
class PluginRegistrar;

// Open and save dialogs: "pickFiles" and "saveFile", shown by a FileChooser
// (the desktop's chooser, else Qt's dialog over the main window). One dialog
// at a time.
class FilePickerPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    // `connector` reaches the bus the desktop's file chooser is on (empty: the session bus).
    FilePickerPlugin(BinaryMessenger *messenger, QWidget *window,
                     SessionBus::Connector connector = {}, QObject *parent = nullptr);

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    void pickFiles(const MethodCall &call, const MethodReply &reply);
    void saveFile(const MethodCall &call, const MethodReply &reply);

    ChannelBinding m_channel;
    FileChooser *m_chooser;
};

} // namespace orvat
