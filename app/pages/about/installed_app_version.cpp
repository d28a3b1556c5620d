/*
 * Asks the package-information plug-in for the app's details and shapes them into one line of
 * text. A blank version throws in installedAppVersionText(), and that becomes the failure of the
 * awaited task.
 */
#include "installed_app_version.h"

#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "framework/plugins/package_info.h"

namespace orvat {

QString installedAppVersionText(const PackageDetails &details)
{
    const QString version = details.version.trimmed();
    if (version.isEmpty())
        throw FormatException(QStringLiteral("Missing installed version"));
    // Trimmed before the test, so a build number of spaces counts as none.
    const QString build = details.buildNumber.trimmed();
    return build.isEmpty() ? version : version + QStringLiteral(" (") + build + QLatin1Char(')');
}

QCoro::Task<QString> loadInstalledAppVersion(Ref ref)
{
    PackageInfo info(ref.read(engineMessengerProvider));
    auto reading = info.getAll();
    const PackageDetails details = co_await std::move(reading);
    co_return installedAppVersionText(details);
}

} // namespace orvat
