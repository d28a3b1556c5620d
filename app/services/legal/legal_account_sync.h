#pragma once

#include "app/session/auth_token_snapshot.h"
#include "app/session/session_persistence.h"
#include "framework/async/clock.h"
#include "framework/logging/logger.h"
#include "legal_runtime.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// What the start-up upload of the basic consent needs.
struct LegalAccountSyncContext
{
    std::shared_ptr<LegalRuntime> runtime; // loaded and consented
    std::shared_ptr<SessionPersistence> sessionPersistence;
    QString apiBaseUrl;
    std::shared_ptr<Clock> clock;
    Logger logger;
};

// Uploads the basic consent proof of the restored account once, before the
// application shows, through a private short-lived client that refreshes the
// tokens on a 401 like the application's. Returns the tokens to start with:
// unchanged when the upload was done before, refreshed when a refresh
// happened, nothing (and the stored session cleared) when the refresh failed.
// A connection, time-out or server failure leaves the upload to the retry
// service; any other failure is thrown.
QCoro::Task<std::optional<AuthTokenSnapshot>>
syncLegalAccount(LegalAccountSyncContext context, QString deviceId,
                 std::optional<AuthTokenSnapshot> tokens);

} // namespace orvat
