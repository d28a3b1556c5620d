/*
 * Builds the surroundings in which the account tests run. The constructor sets up session
 * persistence and an accepted legal release on top of the test engine and the loopback server. The
 * container is created on first use with overrides that point the app's providers at these parts,
 * and the remaining accessors read through it, so any of them may trigger the build.
 */
#include "auth_world.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/auth/session_startup.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "tests/support/run_task.h"

namespace orvat::test {

using nlohmann::json;

// Members are initialised in the order of their declaration, and persistence and legal use the
// engine, the server and the clock. Those must stay declared ahead of them in the class.
AuthWorld::AuthWorld()
    : persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
    , legal(LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset,
                                 engine.logger()))
{
    runTask(legal->load());
    // Consent is given after loading, since a load without a following accept() leaves
    // registration refused.
    runTask(legal->accept());
}

ProviderContainer &AuthWorld::container()
{
    // The overrides take `initial` as it stands at this moment, so setting it after the first call
    // has no effect on the restored session.
    if (!m_container) {
        m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            sessionPersistenceProvider.overrideWithValue(persistence),
            initialAuthTokensProvider.overrideWithValue(initial),
            legalRuntimeProvider.overrideWithValue(legal),
        });
        runTask(m_container->read(preferencesProvider).open());
    }
    return *m_container;
}

SessionStore &AuthWorld::store()
{
    return container().read(sessionStoreProvider.notifier());
}

SessionState AuthWorld::session()
{
    return container().read(sessionStoreProvider);
}

std::shared_ptr<OVUserManager> AuthWorld::users()
{
    return container().read(ovUserManagerProvider);
}

std::optional<json> AuthWorld::stored()
{
    // Reads the entry straight from the engine's secure store and not through the session store,
    // so it shows what was really persisted. Text that is not JSON makes parse() throw.
    const auto text = engine.secureStore().value(QStringLiteral("orvat_session_v1"));
    if (!text)
        return std::nullopt;
    return json::parse(text->toStdString());
}

json AuthWorld::signedOutMarker()
{
    return json{{"version", 1}, {"signed_out", true}};
}

AuthTokenSnapshot AuthWorld::tokens(const char *access, const char *refresh, const char *user,
                                    const char *next)
{
    // The next step comes before the user id in the snapshot but last among the parameters, where
    // it can have a default. So tokens("a1", "r1", "42") fills the fields with a1, r1, entry_home
    // and 42.
    return AuthTokenSnapshot{QString::fromUtf8(access), QString::fromUtf8(refresh),
                             QString::fromUtf8(next), QString::fromUtf8(user)};
}

json AuthWorld::sessionJson(const char *user, const char *access, const char *refresh)
{
    return json{{"authentication_status", "authenticated"},
                {"access_token", access},
                {"refresh_token", refresh},
                {"next_step", "complete_profile"},
                {"user", {{"id", user}, {"status", "normal"}, {"nickname", "阿青"}}}};
}

json AuthWorld::meJson(const char *user)
{
    // The nickname sits under "profile" here, while sessionJson() has it directly in "user".
    return json{{"id", user},
                {"status", "normal"},
                {"profile", {{"nickname", "阿青"}, {"version", 2}}},
                {"creator", json::object()}};
}

} // namespace orvat::test
