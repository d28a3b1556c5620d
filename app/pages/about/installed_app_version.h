#pragma once

#include "framework/state/future_provider.h"

#include <QString>

namespace orvat {

struct PackageDetails;

// The running application's version as the about page shows it:
// "1.0.3 (12)", the version alone without a build number. A blank version
// fails with FormatException "Missing installed version".
QString installedAppVersionText(const PackageDetails &details);

// Read from the package-information plug-in each time the about page opens.
QCoro::Task<QString> loadInstalledAppVersion(Ref ref);
inline const FutureProvider<QString> installedAppVersionProvider(loadInstalledAppVersion,
                                                                 AutoDispose);

} // namespace orvat
