/*
 * Gives the search tests a provider container wired to a fake service, a virtual clock and real
 * preferences over a test engine. The constructor opens the preferences first and then builds the
 * container from the members.
 */
#pragma once

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

namespace orvat::test {

// A signed-in account ("7") against a loopback service, with opened
// preferences.
struct SearchFixture
{
    SearchFixture()
    {
        runTask(preferences.open());
        // Built in the body and not in an initialiser, because the preferences have to be open
        // before any provider can read them.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            preferencesProvider.overrideWithValue(preferences),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("t"), QStringLiteral("r"),
                                  QStringLiteral("entry_home"), QStringLiteral("7")}))});
    }
    // Runs before any member is destroyed, so the hold is in place while the container is torn
    // down.
    ~SearchFixture() { server.holdEverything(); }

    // Order matters: the server takes the clock and the preferences take the engine's messenger.
    // The container comes last and is destroyed first, while everything it was given still exists.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    Preferences preferences{engine.messenger()};
    std::unique_ptr<ProviderContainer> container;
};

} // namespace orvat::test
