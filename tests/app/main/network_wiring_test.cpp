/*
 * Tests the network providers over a loopback server: how tokens travel from the session store
 * into requests, and what happens when the service refuses them. A GET answered with 401 makes the
 * client post the refresh token; a good answer rotates the session in place and the GET is sent
 * again, a refused one signs the user out through the termination coordinator. World holds the
 * fakes and the container for one test, and RebuildCounter shows whether a change replaced the
 * clients. Replies given to enqueue are used up first, then the standing ones given to on.
 */
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/main/network_wiring.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "engine/platform_log.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kMe = QStringLiteral("/api/v1/me");
const QString kRefresh = QStringLiteral("/api/v1/auth/token/refresh");
const auto asJson = [](const json &data) { return data; };

// Builds a snapshot with the default next step, so it can also serve as the expected value when a
// session was stored without one.
AuthTokenSnapshot signedIn(const char *access, const char *refresh, const char *user = "42")
{
    return AuthTokenSnapshot{QString::fromLatin1(access), QString::fromLatin1(refresh),
                             AuthTokenSnapshot::defaultNextStep(), QString::fromLatin1(user)};
}

// The app's providers, joined as the module root joins them (`wiring`), against
// a loopback server, signed in as user 42.
struct World
{
    // The container is built in the initializer list by a member function, which works only
    // because engine, clock, server and log are declared, and so constructed, before it. The log
    // sink can wait for the body, but it captures this, so a World must not be copied or moved.
    explicit World(std::optional<AuthTokenSnapshot> initial = signedIn("t1", "r1"),
                   QString deviceId = QStringLiteral("orvat-1-ff"), std::vector<Override> more = {},
                   std::vector<Override> wiring = appWiring())
        : container(overrides(std::move(initial), std::move(deviceId), std::move(more),
                              std::move(wiring)))
    {
        log.setSink([this](const QString &tag, const QString &message) {
            logLines.append(tag + QLatin1Char(' ') + message);
        });
    }

    // Returns more, grown by the fakes and then the wiring, so a test's own overrides come first.
    // The wiring's items are moved out, which leaves that vector with moved-from entries.
    std::vector<Override> overrides(std::optional<AuthTokenSnapshot> initial, QString deviceId,
                                    std::vector<Override> more, std::vector<Override> wiring)
    {
        more.push_back(engineMessengerProvider.overrideWithValue(engine.messenger()));
        more.push_back(apiBaseUrlProvider.overrideWithValue(server.baseUrl()));
        more.push_back(clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)));
        // Logger gets a plain pointer, so log has to outlive the container.
        more.push_back(loggerProvider.overrideWithValue(Logger(&log)));
        more.push_back(deviceIdProvider.overrideWithValue(std::move(deviceId)));
        more.push_back(initialAuthTokensProvider.overrideWithValue(std::move(initial)));
        for (Override &part : wiring)
            more.push_back(std::move(part));
        return more;
    }

    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    NetworkClient &client() { return *container.read(networkClientProvider); }
    // Starts a GET of /me, which reaches the server as kMe, and hands on the reply's data as plain
    // JSON.
    QCoro::Task<json> getMe() { return client().get(QStringLiteral("/me"), asJson); }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    PlatformLog log;
    QStringList logLines;
    ProviderContainer container;
};

// Counts the rebuilds of the HTTP client and of the REST client.
struct RebuildCounter
{
    // Both callbacks add to one count, so replacing both clients counts as 2, and 0 means that
    // neither was replaced. The callbacks capture this, so the counter must stay where it was
    // built.
    explicit RebuildCounter(ProviderContainer &c)
        : http(c.listen(httpClientProvider, [this](const auto &) { ++rebuilds; }))
        , rest(c.listen(networkClientProvider, [this](const auto &) { ++rebuilds; }))
    {}
    int rebuilds = 0;
    ProviderSubscription http;
    ProviderSubscription rest;
};

} // namespace

TEST(NetworkProviders, ATokenRotationKeepsTheClientAndTheRequestsInFlight)
{
    World w;
    RebuildCounter counter(w.container);
    const auto http = w.container.read(httpClientProvider);
    const auto rest = w.container.read(networkClientProvider);
    // The first GET is held open by the server while later ones are answered at once, which leaves
    // a request in flight to rotate under.
    w.server.enqueue("GET", kMe, FakeReply::held());
    w.server.on("GET", kMe, FakeReply::envelope({{"id", 42}}));

    auto inFlight = w.getMe();
    // Wait until the request has really arrived, with t1 in its header; rotating earlier could let
    // it pick up t2.
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    // The user is still 42 here, so this is a rotation and not a change of account.
    w.session().setSession(QStringLiteral("t2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                           QStringLiteral("42"));

    EXPECT_EQ(counter.rebuilds, 0);
    EXPECT_EQ(w.container.read(httpClientProvider), http);
    EXPECT_EQ(w.container.read(networkClientProvider), rest);
    EXPECT_FALSE(http->isClosed());

    w.server.release(FakeReply::envelope({{"id", 42}}));
    EXPECT_EQ(runTask(std::move(inFlight))["id"], 42) << "the request sent before completes";

    runTask(w.getMe());
    const auto sent = w.server.requestsTo("GET", kMe);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t1"));
    EXPECT_EQ(sent[1].header("authorization"), QByteArray("Bearer t2"))
        << "the next request reads the rotated token";
}

TEST(NetworkProviders, ARefreshRotatesTheSessionStoreWithoutRebuildingTheClient)
{
    World w;
    RebuildCounter counter(w.container);
    const auto http = w.container.read(httpClientProvider);
    // One 401 and then good replies: the GET with t1 fails, the POST trades r1 for t2 and r2, and
    // the repeated GET succeeds with t2.
    w.server.enqueue("GET", kMe,
                     FakeReply::json({{"code", 40102}, {"message", "登录已过期"}}, 401));
    w.server.on("GET", kMe, FakeReply::envelope({{"id", 42}}));
    w.server.on("POST", kRefresh,
                FakeReply::envelope({{"access_token", "t2"}, {"refresh_token", "r2"}}));
    const qint64 generation = w.session().state().generation;

    EXPECT_EQ(runTask(w.getMe())["id"], 42);

    const SessionState &after = w.session().state();
    EXPECT_EQ(after.accessToken, QStringLiteral("t2"));
    EXPECT_EQ(after.refreshToken, QStringLiteral("r2"));
    EXPECT_EQ(after.userId, QStringLiteral("42"));
    EXPECT_EQ(after.generation, generation) << "a rotation is the same session";
    const auto refresh = w.server.requestsTo("POST", kRefresh);
    ASSERT_EQ(refresh.size(), 1);
    EXPECT_EQ(refresh[0].jsonBody()["refresh_token"], "r1");
    // get<std::string>() throws unless the id is a JSON string, so this checks its type as well as
    // that it is filled.
    EXPECT_FALSE(refresh[0].jsonBody()["refresh_request_id"].get<std::string>().empty());
    EXPECT_EQ(w.server.requestsTo("GET", kMe).last().header("authorization"),
              QByteArray("Bearer t2"));
    EXPECT_EQ(counter.rebuilds, 0);
    EXPECT_EQ(w.container.read(httpClientProvider), http);
}

TEST(NetworkProviders, ARefreshedUserBecomesTheCurrentUser)
{
    World w;
    runTask(w.container.read(preferencesProvider).open());
    const json user = {
        {"id", "42"}, {"status", "normal"}, {"nickname", "小绿"}, {"profile_version", 3}};
    w.server.enqueue("GET", kMe,
                     FakeReply::json({{"code", 40102}, {"message", "登录已过期"}}, 401));
    // This reply has no nickname, so the one checked below can only have come from the user object
    // in the refresh reply.
    w.server.on("GET", kMe, FakeReply::envelope({{"id", 42}}));
    w.server.on(
        "POST", kRefresh,
        FakeReply::envelope({{"access_token", "t2"}, {"refresh_token", "r2"}, {"user", user}}));

    runTask(w.getMe());

    const std::optional<OVUser> current = w.container.read(ovCurrentUserProvider);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->id(), QStringLiteral("42"));
    EXPECT_EQ(current->nickname(), QStringLiteral("小绿"));
}

TEST(NetworkProviders, TheClientUsesTheAppDisplayCacheWhichShipsOff)
{
    World shipped;
    EXPECT_FALSE(shipped.client().mobileDisplayCacheEnabled());

    World enabled(signedIn("t1", "r1"), QStringLiteral("orvat-1-ff"),
                  {primaryPageCacheModeProvider.overrideWithValue(DisplayCacheMode::Enabled)});
    EXPECT_TRUE(enabled.client().mobileDisplayCacheEnabled())
        << "switched on, it follows the signed-in account";
    // Only the session changes here; the mode stays Enabled, so the switch alone is not enough.
    enabled.session().clear();
    EXPECT_FALSE(enabled.client().mobileDisplayCacheEnabled()) << "and stops at sign-out";
}

TEST(NetworkProviders, TheTokenStoreReadsTheSessionAsItIsNow)
{
    World w(std::nullopt);
    const auto store = w.container.read(authTokenStoreProvider);
    DurableAuthTokenStore *durable = store->durable();
    ASSERT_NE(durable, nullptr);
    EXPECT_FALSE(store->read()) << "signed out";

    w.session().setSession(QStringLiteral("t1"), QStringLiteral("r1"), std::nullopt,
                           QStringLiteral("42"));
    EXPECT_EQ(store->read(), signedIn("t1", "r1")) << "no pending step reads as entry_home";
    // The identity is the session's generation, kept by value to compare with after the next
    // setSession.
    const qint64 first = durable->sessionIdentity();
    EXPECT_EQ(first, w.session().state().generation);

    // The store was fetched before either setSession, so a matching read shows that it looks at
    // the session each time.
    w.session().setSession(QStringLiteral("t2"), QStringLiteral("r2"),
                           QStringLiteral("complete_profile"), QStringLiteral("7"));
    const AuthTokenSnapshot expected{QStringLiteral("t2"), QStringLiteral("r2"),
                                     QStringLiteral("complete_profile"), QStringLiteral("7")};
    EXPECT_EQ(store->read(), expected);
    EXPECT_NE(durable->sessionIdentity(), first) << "another account is another identity";

    w.session().setSession(QString(), QStringLiteral("r2"), std::nullopt);
    EXPECT_FALSE(store->read()) << "a session without an access token has no tokens";
}

TEST(NetworkProviders, SavingThroughTheTokenStoreKeepsTheAccountWhenTheUserIsUnknown)
{
    World w;
    const auto store = w.container.read(authTokenStoreProvider);
    // An empty user id stands for unknown: the save replaces t1 and r1 but leaves 42 in place
    // instead of blanking it.
    runTask(store->save(AuthTokenSnapshot{QStringLiteral("t2"), QStringLiteral("r2"),
                                          QStringLiteral("entry_home"), QString()}));
    EXPECT_EQ(w.session().state().accessToken, QStringLiteral("t2"));
    EXPECT_EQ(w.session().state().userId, QStringLiteral("42"));
}

TEST(NetworkProviders, TheClientCarriesTheDeviceIdAndEndsWithItsProviders)
{
    // Held outside the inner block so the client object outlives World and can still be asked
    // whether it was closed. Closing comes from the container's end, not from the last reference
    // going away.
    std::shared_ptr<HttpClient> http;
    {
        World w(signedIn("t1", "r1"), QStringLiteral("orvat-7-beef"));
        w.server.on("GET", kMe, FakeReply::envelope(json::object()));
        runTask(w.getMe());
        EXPECT_EQ(w.server.requests().first().header("x-device-id"), QByteArray("orvat-7-beef"));
        http = w.container.read(httpClientProvider);
        EXPECT_FALSE(http->isClosed());
    }
    EXPECT_TRUE(http->isClosed());
}

TEST(NetworkProviders, ARefusedRefreshSignsOutThroughTheTerminationCoordinator)
{
    World w;
    w.server.on("GET", kMe, FakeReply::json({{"code", 40102}, {"message", "登录已过期"}}, 401));
    w.server.on("POST", kRefresh, FakeReply::json({{"code", 40101}}, 401));
    auto watching = w.container.listen(sessionTerminationCoordinatorProvider, [](const auto &) {});

    // The caller still gets the unauthorized error, while the rest of the sign-out may go on after
    // the request has failed; hence the wait for lastResult.
    const auto error = failureOf<ApiException>(w.getMe());
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_FALSE(w.session().state().isAuthenticated()) << "signed out in memory at once";
    ASSERT_TRUE(waitUntil([&] {
        return w.container.read(sessionTerminationCoordinatorProvider).lastResult.has_value();
    }));
    const SessionTerminationResult result =
        *w.container.read(sessionTerminationCoordinatorProvider).lastResult;
    EXPECT_TRUE(result.serverConfirmed);
    EXPECT_TRUE(result.sessionCleared);
    EXPECT_EQ(w.server.count("DELETE", QStringLiteral("/api/v1/me/sessions/current")), 0)
        << "the service has ended the session already";
    EXPECT_FALSE(w.container.read(sessionTerminationBarrierProvider));
    EXPECT_TRUE(w.logLines.filter(QStringLiteral("termination_cleanup_unconfirmed")).isEmpty());
}

TEST(NetworkProviders, ASignOutThatFailsAfterARefusedRefreshIsLogged)
{
    auto registry = std::make_shared<AccountStateRegistry>();
    registry->addInvalidation(700,
                              [](const Ref &) { throw std::runtime_error("invalidation failed"); });
    // Only networkWiring() is joined here, in place of the default appWiring(), and the registry
    // with the throwing step is put in by the test itself.
    World w(signedIn("t1", "r1"), QStringLiteral("orvat-1-ff"),
            {accountStateRegistryProvider.overrideWithValue(registry)}, networkWiring());
    w.server.on("GET", kMe, FakeReply::json({{"code", 40102}}, 401));
    w.server.on("POST", kRefresh, FakeReply::json({{"code", 40101}}, 401));

    failureOf<ApiException>(w.getMe());
    // The sink joins tag and message with a space, and contains compares the whole line, not a
    // part of it.
    ASSERT_TRUE(waitUntil([&] {
        return w.logLines.contains(QStringLiteral("auth.recovery termination_cleanup_unconfirmed"));
    }));
    // The failed clean-up does not keep the user signed in.
    EXPECT_FALSE(w.session().state().isAuthenticated());
}

TEST(AppWiring, ASignOutClearsTheStoredCurrentUserOfTheEndingAccount)
{
    World w;
    runTask(w.container.read(preferencesProvider).open());
    const json user = {{"id", "42"}, {"status", "normal"}, {"nickname", "小绿"}};
    runTask(w.container.read(ovUserManagerProvider)->updateUser(OVUser::fromJson(user)));
    const QString stored = QStringLiteral("orvat_ov_user_v1_42");
    // Proves that the write reached the engine's storage under the key for 42, without which the
    // final check would pass on an empty store.
    ASSERT_TRUE(w.engine.preferences().contains(stored));

    // terminate is told that the service has confirmed already, so the test sets up no reply for
    // it and looks only at the local clearing.
    const SessionTerminationResult result =
        runTask(w.container.read(sessionTerminationCoordinatorProvider.notifier())
                    .terminate(/*clearImmediately=*/false, /*serverAlreadyConfirmed=*/true));
    EXPECT_TRUE(result.cachesCleared);
    EXPECT_FALSE(w.engine.preferences().contains(stored));
}
