#pragma once

#include "channel_binding.h"

namespace orvat {

class PluginRegistrar;

// The desktop has no audio session to configure: "configure" succeeds and does nothing.
class AudioSessionPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit AudioSessionPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);

private:
    void handle(const MethodCall &call, const MethodReply &reply);

    ChannelBinding m_channel;
};

} // namespace orvat
