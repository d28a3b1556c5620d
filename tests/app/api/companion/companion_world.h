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

inline const QString kCompanionStatus = QStringLiteral("/api/v1/companion/status");
inline const QString kCompanionBookings = QStringLiteral("/api/v1/companion/bookings");

inline AuthTokenSnapshot companionUser(const char *user = "42", const char *nextStep = "entry_home")
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QString::fromLatin1(nextStep), QString::fromLatin1(user)};
}

struct CompanionWorld
{
    explicit CompanionWorld(std::optional<AuthTokenSnapshot> initial = companionUser())
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     appLifecycleProvider.overrideWithValue(&lifecycle),
                     initialAuthTokensProvider.overrideWithValue(std::move(initial)),
                     // As the module root registers it.
                     areaInterceptorsProvider.overrideWithValue(
                         AreaInterceptors{{companionRequestGateInterceptor()}})})
    {}

    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    NetworkClient &client() { return *container.read(networkClientProvider); }
    void signIn(const AuthTokenSnapshot &s)
    {
        session().setSession(s.accessToken, s.refreshToken, s.nextStep, s.userId);
    }
    void raiseBarrier(bool raised)
    {
        container.read(sessionTerminationBarrierProvider.notifier()).setState(raised);
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    AppLifecycle lifecycle;
    ProviderContainer container;
};

} // namespace orvat::test
