/*
 * Answers getAll on its method channel with a map of four strings fixed at compile time, and other
 * methods with notImplemented. registerWithRegistrar builds the plug-in on the registrar's
 * messenger and hands it over; from then on the channel binding passes calls to handle, which
 * replies before it returns.
 */
#include "package_info_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

namespace orvat {

void PackageInfoPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new PackageInfoPlugin(registrar->messenger()));
}

PackageInfoPlugin::PackageInfoPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_methods(messenger, QString::fromLatin1(channels::kPackageInfo),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
{}

// Both SORVANE macros must expand to quoted text, the build number too, because QStringLiteral
// accepts only string literals.
QVariantMap PackageInfoPlugin::packageInfo()
{
    // Version and build number come from the build (CMake project version and
    // SORVANE_BUILD_NUMBER).
    return {{QStringLiteral("appName"), QStringLiteral("Sorvane")},
            {QStringLiteral("packageName"), QStringLiteral("com.brelmoxa.sorv")},
            {QStringLiteral("version"), QStringLiteral(SORVANE_APP_VERSION)},
            {QStringLiteral("buildNumber"), QStringLiteral(SORVANE_BUILD_NUMBER)}};
}

void PackageInfoPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("getAll"))
        reply.success(packageInfo());
    else
        reply.notImplemented();
}

} // namespace orvat
