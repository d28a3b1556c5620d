/*
 * Gives wiring tests a ProviderContainer built from the app's own overrides, with the engine
 * messenger, preferences, API address and starting tokens replaced by test ones. The preferences
 * are opened before the container is built. The container is declared last and so destroyed first,
 * while the engine and server behind its overrides still exist.
 */
#pragma once

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/session/session_store.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <memory>

namespace orvat::test {

// The app's providers joined as the module root joins them, signed in as 42,
// against a loopback service.
class JoinedAppTest : public ::testing::Test
{
protected:
    JoinedAppTest()
    {
        runTask(preferences.open());
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            preferencesProvider.overrideWithValue(preferences),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{"a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42")}),
        };
        for (Override &part : appWiring())
            overrides.push_back(std::move(part));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    // Must stay above preferences, whose initializer calls engine.messenger().
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    FakeRestServer server;
    std::unique_ptr<ProviderContainer> container;
};

} // namespace orvat::test
