#pragma once

#include "auth_token_store.h"
#include "framework/async/shared_task.h"
#include "framework/logging/logger.h"
#include "http_error.h"

#include <memory>

namespace orvat {

class HttpClient;

enum class SessionRefreshStatus { refreshed, unavailable, invalid, superseded };

QString sessionRefreshStatusName(SessionRefreshStatus status);

struct SessionRefreshResult
{
    SessionRefreshStatus status = SessionRefreshStatus::superseded;
    std::optional<HttpError> error; // only with unavailable
};

// The user object a token refresh returned.
using UserSnapshotCallback = std::function<void(const nlohmann::json &user)>;

// Runs POST "/auth/token/refresh", one at a time per HTTP client: callers that
// arrive while a refresh runs share its result. A result that no longer belongs
// to the stored session is dropped; a refused refresh clears the store once.
class SessionRefreshCoordinator : public std::enable_shared_from_this<SessionRefreshCoordinator>
{
public:
    SessionRefreshCoordinator(std::weak_ptr<HttpClient> client,
                              std::shared_ptr<AuthTokenStore> store,
                              UserSnapshotCallback onUserSnapshot, Logger logger = {});

    static QString refreshPath() { return QStringLiteral("/auth/token/refresh"); }

    QCoro::Task<SessionRefreshResult> refresh();
    bool isRefreshing() const { return m_flight.isRunning(); }

private:
    friend struct SessionRefreshRun;
    std::weak_ptr<HttpClient> m_client;
    std::shared_ptr<AuthTokenStore> m_store;
    UserSnapshotCallback m_onUserSnapshot;
    Logger m_logger;
    SingleFlight<SessionRefreshResult> m_flight;
    // Non-durable stores only: a repeated refresh of one token sends one id.
    QString m_lastRefreshToken;
    QString m_lastRequestId;
};

} // namespace orvat
