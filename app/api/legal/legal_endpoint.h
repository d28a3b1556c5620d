#pragma once

#include <QString>

namespace orvat {

// The absolute URL of a legal-bound REST call: `apiBaseUrl` with its path
// replaced by "/api/v2" + `path` (the base's own "/api/v1" is dropped).
QString legalEndpoint(const QString &apiBaseUrl, const QString &path);

} // namespace orvat
