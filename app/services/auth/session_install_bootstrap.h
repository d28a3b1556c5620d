#pragma once

#include "app/session/auth_token_snapshot.h"
#include "app/session/secure_session_persistence.h"
#include "install_marker_store.h"

#include <memory>
#include <optional>

namespace orvat {

// Restores the stored session once at start-up. The keychain outlives an
// uninstall, so on the first run of an installation whatever session is found
// there is cleared and the user starts signed out.
class SessionInstallBootstrap
{
public:
    SessionInstallBootstrap(std::shared_ptr<SecureSessionPersistence> persistence,
                            std::shared_ptr<InstallMarkerStore> marker);

    // The restored session, or nothing. Keychain and format failures pass on
    // unchanged: start-up shows them with a retry and never signs out by itself.
    QCoro::Task<std::optional<AuthTokenSnapshot>> restore();

private:
    std::shared_ptr<SecureSessionPersistence> m_persistence;
    std::shared_ptr<InstallMarkerStore> m_marker;
};

} // namespace orvat
