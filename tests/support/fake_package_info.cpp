/*
 * Answers the package-information channel's one supported method, getAll, with a map built from
 * the values held in the object. The map is built per call, so values set between two calls show
 * in the second.
 */
#include "fake_package_info.h"

#include "engine/platform_channels.h"

namespace orvat::test {

FakePackageInfo::FakePackageInfo()
    : FakePlugin(QString::fromLatin1(channels::kPackageInfo))
{}

MethodResult FakePackageInfo::handle(const MethodCall &call)
{
    if (call.method != QLatin1String("getAll"))
        return MethodResult::notImplemented();
    return MethodResult::success(
        QVariantMap{{QStringLiteral("appName"), m_values.appName},
                    {QStringLiteral("packageName"), m_values.packageName},
                    {QStringLiteral("version"), m_values.version},
                    {QStringLiteral("buildNumber"), m_values.buildNumber}});
}

} // namespace orvat::test
