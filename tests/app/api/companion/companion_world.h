/*
 * Gives the companion tests a small app: a provider container whose platform, base address, clock,
 * lifecycle and first session are overridden, with the companion gate installed. Tests set replies
 * on the server, then act through the client, the repository or the session, and read back what
 * the server recorded. Since the gate is active, a test has to provide a status reply before other
 * companion requests can pass.
 */
#pragma once

// The app's providers against a loopback server, for the companion tests.

#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/api/companion/companion_request_gate_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

namespace orvat::test {

// Full paths as the server sees them. The client is given the part after /api/v1, because the base
// address supplies the rest.
inline const QString kCompanionStatus = QStringLiteral("/api/v1/companion/status");
inline const QString kCompanionBookings = QStringLiteral("/api/v1/companion/bookings");
inline const QString kCompanionV1 = QStringLiteral("/api/v1/companion");
inline const QString kCompanionV2 = QStringLiteral("/api/v2/companion");

// A booking as the service sends it, with `extra` members over the defaults.
inline nlohmann::json companionBookingJson(const char *id = "101",
                                           nlohmann::json extra = nlohmann::json::object())
{
    nlohmann::json object = {{"id", id},
                             {"status", "CANDIDATE_HELD"},
                             {"version", 4},
                             {"viewer_role", "buyer"},
                             {"allowed_actions", {"accept", "reject"}}};
    // Members in extra replace the default of the same name as a whole; nested values are not
    // merged.
    object.update(extra);
    return object;
}

// The tokens are made from the user id, so user 7 sends Bearer t-7 and a recorded header shows
// whose session a request used.
inline AuthTokenSnapshot companionUser(const char *user = "42", const char *nextStep = "entry_home")
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QString::fromLatin1(nextStep), QString::fromLatin1(user)};
}

// The order of the members matters. The container is built from the engine, server, clock and
// lifecycle, so it stands after them; it is also destroyed before them and does not outlive what
// it points to.
struct CompanionWorld
{
    // `baseSuffix` goes after the loopback API base ("///" for a base with
    // trailing slashes).
    explicit CompanionWorld(std::optional<AuthTokenSnapshot> initial = companionUser(),
                            const QString &baseSuffix = {})
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl() + baseSuffix),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     appLifecycleProvider.overrideWithValue(&lifecycle),
                     initialAuthTokensProvider.overrideWithValue(std::move(initial)),
                     // As the module root registers it.
                     areaInterceptorsProvider.overrideWithValue(
                         AreaInterceptors{{companionRequestGateInterceptor()}})})
    {}

    // The companion gate reads the status before any other companion request.
    void allowCompanion(const QString &statusPath = kCompanionStatus)
    {
        server.on("GET", statusPath,
                  FakeReply::envelope(
                      {{"enabled", true}, {"history_enabled", true}, {"sales_enabled", true}}));
    }
    // The session's repository, kept alive by the returned subscription.
    std::shared_ptr<CompanionRepository> repository()
    {
        // Subscribes on the first call only. Later calls read the provider again and so return the
        // repository of the current session, not the first one.
        if (!m_holding)
            m_holding.emplace(container.listen(companionRepositoryProvider, [](const auto &) {}));
        return container.read(companionRepositoryProvider);
    }

    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    NetworkClient &client() { return *container.read(networkClientProvider); }
    void signIn(const AuthTokenSnapshot &s)
    {
        // Replaces the running session without clearing it first, which is how the tests switch
        // accounts.
        session().setSession(s.accessToken, s.refreshToken, s.nextStep, s.userId);
    }
    void raiseBarrier(bool raised)
    {
        container.read(sessionTerminationBarrierProvider.notifier()).setState(raised);
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // The clock has to be declared first, because the server takes it when it is built.
    FakeRestServer server{clock};
    AppLifecycle lifecycle;
    ProviderContainer container;

private:
    // Comes after the container so that it is destroyed first and the subscription ends while its
    // container still exists.
    std::optional<ProviderSubscription> m_holding;
};

} // namespace orvat::test
