/*
 * Runs the app link receiver against fake platform channels and checks where the session's router
 * ends up. The method channel hands over a share link, the container supplies a signed-in session,
 * and listening to the receiver provider sets the exchange going. The router is then read from the
 * same container and watched until it shows the shared page.
 */
#include "app/api/client/network_client_provider.h"
#include "app/config/service_origins.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_link_wiring.h"
#include "app/routes/router_ref.h"
#include "app/session/session_store.h"
#include "app/stores/intro/intro_guide_store.h"
#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"
#include "framework/routing/router.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

// The link the app was started with opens as the share page of the session's
// router, on this build's share origin.
TEST(AppLinkWiring, TheStartUpLinkOpensOverTheSessionsFirstPage)
{
    const QString token = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");
    TestEngine engine;
    // Installed before anything listens to the receiver, so the question about the start-up link
    // finds an answer. The handler ignores the method name and gives the same link to each call.
    engine.messenger()->setMethodHandler(
        QString::fromLatin1(channels::kAppLinks), [&](const MethodCall &, MethodReply reply) {
            reply.success(ServiceOrigins::apiOrigin() + QStringLiteral("/s/") + token);
        });
    StreamHandler events;
    // Returning no error accepts the subscription. The sink is dropped, so no link arrives by the
    // event stream and the navigation must come from the method reply.
    events.onListen = [](const QVariant &, EventSinkPtr) { return std::optional<PlatformError>(); };
    events.onCancel = [](const QVariant &) {};
    engine.messenger()->setStreamHandler(QString::fromLatin1(channels::kAppLinkEvents), events);
    FakeRestServer server;
    ProviderContainer container({
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        initialIntroGuideVersionProvider.overrideWithValue(1),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
    });

    ProviderSubscription receiver =
        container.listen(appLinkReceiverProvider, [](const auto &...) {});
    Router *router = container.read(routerRefProvider)->router();
    // The link arrives through the channel, so the location is polled. The wait is fatal because
    // canPop() would say nothing about the share page if it had not opened.
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/s/") + token; }));
    EXPECT_TRUE(router->canPop()) << "over the first page, which back returns to";
}
