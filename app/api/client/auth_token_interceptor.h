#pragma once

#include "auth_token_store.h"
#include "interceptor.h"
#include "session_refresh_coordinator.h"

namespace orvat {

class HttpClient;

// Attaches the bearer token to requests for the API origin and recovers a 401
// with business code 40101 or 40102: one shared refresh, then each failed
// request is repeated once through the same client. Requests to any other
// origin never carry the token and are never recovered.
class AuthTokenInterceptor final : public Interceptor
{
public:
    AuthTokenInterceptor(std::weak_ptr<HttpClient> client, std::shared_ptr<AuthTokenStore> store,
                         UserSnapshotCallback onUserSnapshot, Logger logger = {});

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override;
    QCoro::Task<ErrorAction> onError(HttpError error) override;

    const std::shared_ptr<SessionRefreshCoordinator> &coordinator() const { return m_coordinator; }

    // The failure given to a request that outlived its session ("登录会话已切换").
    static HttpError sessionSwitched(HttpRequest request);

private:
    bool outlivedSession(const HttpRequest &request) const;

    std::weak_ptr<HttpClient> m_client;
    std::shared_ptr<AuthTokenStore> m_store;
    std::shared_ptr<SessionRefreshCoordinator> m_coordinator;
};

} // namespace orvat
