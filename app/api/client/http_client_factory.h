#pragma once

#include "auth_token_store.h"
#include "framework/logging/logger.h"
#include "http_client.h"
#include "session_refresh_coordinator.h"

#include <vector>

namespace orvat {

// How the application's HTTP client is built; the defaults are the app's.
struct AppClientOptions
{
    bool enableLogs = false;             // one "ORVAT.Network" line per reply
    UserSnapshotCallback onUserSnapshot; // the user a token refresh returned
    // The areas' interceptors; each joins at its stage, in this order within it.
    std::vector<StagedInterceptor> interceptors;
    std::shared_ptr<Clock> clock; // a system clock when null
    Logger logger;
    QString baseUrl; // AppConfig::apiBaseUrl() when empty
};

class HttpClientFactory
{
public:
    // The client every repository talks through: base options from AppConfig
    // and the interceptors in this order: the areas' Admission ones, request
    // metadata, token, the log line when enabled, the areas' Reply ones.
    static std::shared_ptr<HttpClient> buildAppClient(const QString &deviceId,
                                                      std::shared_ptr<AuthTokenStore> tokenStore,
                                                      AppClientOptions options = {});

    // Base options: the API base, the network time-out for all three phases,
    // the reply deadline, the default reply byte limit, JSON content, and
    // "Accept", "X-Platform", "X-App-Version", then "X-App-Channel" when the
    // channel is not blank.
    static HttpClientOptions baseOptions(const QString &baseUrl);
};

} // namespace orvat
