/*
 * Wires up the session restore: it builds the persistence, lets the bootstrap load or clear what
 * is stored, and offers the result as provider overrides. The persistence that read the session is
 * the very object the overrides pass on, so later writes go through the same one.
 */
#include "session_startup.h"

#include "app/config/app_config.h"
#include "app/session/session_store.h"
#include "session_install_bootstrap.h"
#include "shared_preferences_install_marker_store.h"

namespace orvat {

std::vector<Override> RestoredSession::overrides() const
{
    std::vector<Override> result;
    result.push_back(sessionPersistenceProvider.overrideWithValue(persistence));
    result.push_back(initialAuthTokensProvider.overrideWithValue(tokens));
    return result;
}

std::shared_ptr<SecureSessionPersistence>
makeSecureSessionPersistence(SecureStore store, QString apiBaseUrl, Logger logger)
{
    return std::make_shared<SecureSessionPersistence>(std::move(store), AppConfig::environment(),
                                                      std::move(apiBaseUrl), std::move(logger));
}

QCoro::Task<RestoredSession> restoreSession(SecureStore store, Preferences preferences,
                                            QString apiBaseUrl, Logger logger)
{
    RestoredSession restored;
    restored.persistence = makeSecureSessionPersistence(store, apiBaseUrl, logger);
    SessionInstallBootstrap bootstrap(
        restored.persistence,
        std::make_shared<SharedPreferencesInstallMarkerStore>(std::move(preferences)));
    // A failure here leaves by exception, so the caller gets no half-filled RestoredSession.
    restored.tokens = co_await bootstrap.restore();
    co_return restored;
}

QCoro::Task<> clearStoredSession(SecureStore store, QString apiBaseUrl, Logger logger)
{
    // Builds a persistence of its own, since a restoreSession() that threw has returned none. It
    // has to be given the same store and API base as the restore to reach the same entry.
    auto persistence = makeSecureSessionPersistence(store, apiBaseUrl, logger);
    co_await persistence->clear();
}

} // namespace orvat
