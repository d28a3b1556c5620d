#pragma once

#include <QString>

namespace orvat {

class NetworkClient;

// An absolute URL for `path` on the second version of the REST interface:
// the API base with its trailing "/api/v<n>" turned into "/api/v2". The REST
// client sends such a URL as it is.
QString contentPolicyEndpoint(const NetworkClient &client, const QString &path);
QString contentPolicyEndpoint(const QString &baseUrl, const QString &path);

} // namespace orvat
