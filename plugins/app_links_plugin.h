#pragma once

#include "channel_binding.h"
#include "event_broadcaster.h"

#include <QStringList>
#include <optional>

namespace orvat {

class PluginRegistrar;
class PluginRegistry;

// Share links handed to the app from outside: the one the app was started
// with, answered once by "initialLink", and those later starts hand over,
// sent on the events channel. The runner checks every link before it gets
// here. Links that come while the module does not listen yet wait (the
// newest few) and go to the first listener.
class AppLinksPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxWaiting = 4;

    static void registerWithRegistrar(PluginRegistrar *registrar);
    // The instance registered in `registry`, or null.
    static AppLinksPlugin *registeredIn(const PluginRegistry &registry);

    explicit AppLinksPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);

    void setInitialLink(const QString &link);
    void deliver(const QString &link);

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    StreamHandler eventHandler();
    void flushWaiting();

    std::optional<QString> m_initialLink;
    QStringList m_waiting;
    EventBroadcaster m_events;
    ChannelBinding m_methods;
    ChannelBinding m_eventChannel;
};

} // namespace orvat
