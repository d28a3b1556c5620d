#pragma once

#include "channel_binding.h"

namespace orvat {

class PluginRegistrar;

// Sign in with Apple does not exist on this platform: "isAvailable" is false and
// every other call answers "unavailable".
class SignInWithApplePlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit SignInWithApplePlugin(BinaryMessenger *messenger, QObject *parent = nullptr);

private:
    ChannelBinding m_methods;
};

} // namespace orvat
