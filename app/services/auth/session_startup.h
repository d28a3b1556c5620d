#pragma once

#include "app/session/auth_token_snapshot.h"
#include "app/session/secure_session_persistence.h"
#include "framework/logging/logger.h"
#include "framework/plugins/preferences.h"
#include "framework/plugins/secure_store.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvat {

// What the start-up sequence restored: the keychain persistence the session
// store writes through from now on, and the session found there.
struct RestoredSession
{
    std::shared_ptr<SecureSessionPersistence> persistence;
    std::optional<AuthTokenSnapshot> tokens;

    // sessionPersistenceProvider and initialAuthTokensProvider, in that order.
    std::vector<Override> overrides() const;
};

// The keychain persistence of this build, scoped "prod|" + the API base.
std::shared_ptr<SecureSessionPersistence>
makeSecureSessionPersistence(SecureStore store, QString apiBaseUrl, Logger logger = {});

// Restores the stored session, clearing one left by an earlier installation.
// Fails with the keychain's or the entry's own error.
QCoro::Task<RestoredSession> restoreSession(SecureStore store, Preferences preferences,
                                            QString apiBaseUrl, Logger logger = {});

// Replaces an unreadable stored session by the signed-out marker: the reset
// of the start-up gate that restores the session.
QCoro::Task<> clearStoredSession(SecureStore store, QString apiBaseUrl, Logger logger = {});

} // namespace orvat
