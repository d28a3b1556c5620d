#pragma once

#include "app/managers/ov_user_manager.h"
#include "app/services/legal/legal_runtime.h"
#include "app/session/auth_token_snapshot.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <memory>
#include <optional>

namespace orvat::test {

// The app's account providers against a loopback server: the session in the
// in-memory keychain, the current user in the in-memory preferences, and the
// shipped legal release, consented to.
class AuthWorld
{
public:
    AuthWorld();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence;
    std::shared_ptr<LegalRuntime> legal;
    // The session restored at start-up; set before the first container().
    std::optional<AuthTokenSnapshot> initial;

    ProviderContainer &container();
    SessionStore &store();
    SessionState session();
    std::shared_ptr<OVUserManager> users();

    // The stored session entry, or nothing.
    std::optional<nlohmann::json> stored();
    static nlohmann::json signedOutMarker();

    static AuthTokenSnapshot tokens(const char *access, const char *refresh, const char *user,
                                    const char *next = "entry_home");
    // A session answer of the service for user `user`.
    static nlohmann::json sessionJson(const char *user = "42", const char *access = "a1",
                                      const char *refresh = "r1");
    static nlohmann::json meJson(const char *user = "42");

private:
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace orvat::test
