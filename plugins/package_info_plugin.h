#pragma once

#include "channel_binding.h"

namespace orvat {

class PluginRegistrar;

// The running application's name, identifier, version and build number.
class PackageInfoPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    explicit PackageInfoPlugin(BinaryMessenger *messenger, QObject *parent = nullptr);

    static QVariantMap packageInfo();

private:
    void handle(const MethodCall &call, const MethodReply &reply);

    ChannelBinding m_methods;
};

} // namespace orvat
