// Two clients of one account against the stand-in: each login ends the other
// device's session. The first kick-out is recovered from once; the second
// soon after stops that client, so the two settle instead of taking turns.

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/stores/auth/session_kicked_out_notice.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/standin/standin_fixture.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class StandinImKickOutTest : public StandinFixture
{
protected:
    struct Client
    {
        // Members are destroyed in reverse order: the subscriptions first, then the container, and
        // last the engine whose messenger, log and lifecycle the container was given.
        TestEngine engine;
        std::unique_ptr<ProviderContainer> app;
        ProviderSubscription keep;
        StreamSubscription events;
        int kickOuts = 0;
        // Weak, so that watching the manager does not keep it alive; stop waits for this to
        // expire.
        std::weak_ptr<V2TIMManager> sdk;

        ImConnectionState state() { return app->read(imConnectionStateProvider); }
    };

    Client first;
    Client second;

    void start(Client &client)
    {
        const SignedIn session = signIn(kCompletePhone);
        const AuthTokenSnapshot tokens{
            session.accessToken, session.refreshToken,
            QString::fromStdString(session.data["next_step"].get<std::string>()), session.userId};
        // The local share ends with this function, which leaves the manager to the container and
        // whatever the container hands it to.
        std::shared_ptr<V2TIMManager> manager(
            createWebSocketImSdk(QUrl(server->imServiceUrl()), *clock).release());
        client.sdk = manager;
        client.app = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(client.engine.messenger()),
            platformLogProvider.overrideWithValue(client.engine.host().log()),
            appLifecycleProvider.overrideWithValue(client.engine.host().lifecycle()),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            sessionPersistenceProvider.overrideWithValue(
                std::static_pointer_cast<SessionPersistence>(
                    std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(tokens)),
            apiBaseUrlProvider.overrideWithValue(server->apiBaseUrl()),
            imSdkManagerProvider.overrideWithValue(manager),
        });
        // The callback is empty because the test polls state(); the subscription itself is held
        // until stop closes it.
        client.keep =
            client.app->listen(imConnectionStateProvider, [](const ImConnectionState &) {});
        // The handler keeps a reference to the Client, so the Client must stay in place until stop
        // cancels the subscription. Both are fixture members and do not move.
        client.events = client.app->read(imChatClientProvider)
                            ->events()
                            .listen([&client](const ImEvent &event) {
                                if (std::holds_alternative<ImSessionKickedOut>(event))
                                    ++client.kickOuts;
                            });
    }

    void stop(Client &client)
    {
        // A test that ends early at an ASSERT may never have started this client, and TearDown
        // still calls stop for both.
        if (!client.app)
            return;
        client.events.cancel();
        client.keep.close();
        client.app.reset();
        // The manager may outlive the container for a while, so the event loop and clock are
        // driven on until its last owner lets go.
        EXPECT_TRUE(runUntil([&] { return client.sdk.expired(); }));
    }
    void TearDown() override
    {
        stop(second);
        stop(first);
    }

    qsizetype imSessionRequests() const
    {
        // The space that ends the filter keeps longer routes with the same beginning out of the
        // count.
        return requestLog.filter(QStringLiteral("route=/api/v1/im/session ")).size();
    }
    // Counts the logins of both clients together, as the IM service saw them.
    qsizetype logins() { return server->imService().script().calledMethods().count("login"); }
};

TEST_F(StandinImKickOutTest, TwoClientsOfOneAccountSettleWithOneConnectedAndOneNotified)
{
    ASSERT_NE(server->listenIm(0), 0);
    start(first);
    ASSERT_TRUE(runUntil([&] { return first.state() == ImConnectionState::connected; }));
    // Taken once the first client is connected, so its own first session request and login stay
    // out of the differences below.
    const qsizetype sessionsBefore = imSessionRequests();
    const qsizetype loginsBefore = logins();

    start(second);
    // One course that fits the limits below: the second's login ends the first's session, the
    // first logs in again and ends the second's, the second does the same, and the first, kicked
    // out twice, stops. That makes three logins after the count was taken: one first login and two
    // forced ones.
    ASSERT_TRUE(runUntil([&] { return first.state() == ImConnectionState::failed; }));
    ASSERT_TRUE(runUntil([&] { return second.state() == ImConnectionState::connected; }));

    // Then all is still, also well past the quiet period.
    const qsizetype sessionsSettled = imSessionRequests();
    const qsizetype loginsSettled = logins();
    const int firstKicks = first.kickOuts;
    const int secondKicks = second.kickOuts;
    QElapsedTimer real;
    real.start();
    // Up to 200 steps of 5 s make 1000 s of virtual time. Each step also runs the real event loop
    // for 2 ms, because socket traffic moves in real time; the 15 s limit bounds a slow machine.
    for (int step = 0; step < 200 && real.elapsed() < 15000; ++step) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
        advanceClock(*clock, 5s);
    }

    EXPECT_LE(first.kickOuts, 2);
    EXPECT_LE(second.kickOuts, 2);
    // Each made at most one forced session and login for its kick-outs,
    // beside the second's own first ones.
    EXPECT_LE(sessionsSettled - sessionsBefore, 1 + 2);
    EXPECT_LE(loginsSettled - loginsBefore, 1 + 2);
    EXPECT_EQ(imSessionRequests(), sessionsSettled);
    EXPECT_EQ(logins(), loginsSettled);
    EXPECT_EQ(first.kickOuts, firstKicks);
    EXPECT_EQ(second.kickOuts, secondKicks);
    EXPECT_EQ(second.state(), ImConnectionState::connected);
    EXPECT_EQ(first.state(), ImConnectionState::failed);
    // Both the notice and the stop carry the generation of the session they belong to, so a value
    // left from another session would not match.
    const qint64 generation = first.app->read(sessionStoreProvider).generation;
    EXPECT_EQ(first.app->read(sessionKickedOutNoticeProvider), std::optional<qint64>(generation));
    EXPECT_EQ(first.app->read(sessionKickedOutStopProvider), std::optional<qint64>(generation));
}

} // namespace
