/*
 * Sets up the app's providers for preview tests, with requests going to a fake server and time to
 * a virtual clock. A test picks the signed-in state at construction, keeps a preview alive with
 * watch() and reads its outcome with settled().
 */
#pragma once

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <memory>
#include <optional>

namespace orvat::test {

// The app's providers against a loopback server on a virtual clock, signed
// in as user 42 (or signed out).
struct ChatPreviewWorld
{
    // Signed out means that the initial tokens are overridden with an empty optional, not that the
    // override is left out.
    explicit ChatPreviewWorld(bool signedIn = true)
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(
                         signedIn ? std::optional(AuthTokenSnapshot{
                                        QStringLiteral("t1"), QStringLiteral("r1"),
                                        QStringLiteral("entry_home"), QStringLiteral("42")})
                                  : std::nullopt)})
    {}

    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }

    // Watches a preview (as a screen would) until the returned subscription ends.
    template <typename Provider> ProviderSubscription watch(const Provider &provider)
    {
        return container.listen(provider, [](const auto &) {});
    }

    template <typename T, typename Provider> std::optional<T> settled(const Provider &provider)
    {
        // A timeout is reported but does not stop the test; the value is then read as it stands,
        // so callers have to expect an empty result.
        if (!waitUntil([&] { return !container.read(provider).isLoading(); }))
            ADD_FAILURE() << "the preview did not settle";
        return container.read(provider).value();
    }

    // The container comes last because its initialiser uses the three members above, and so that
    // it is destroyed before them.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
};

} // namespace orvat::test
