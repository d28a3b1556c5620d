// The client's IM connection against the stand-in as `make run` starts it:
// the REST side hands out the IM session, the IM service answers on its
// WebSocket, and a stand-in that is killed and started again is found again;
// an IM account that is not ready yet, as the control sets it, shows its text.

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "tests/app/api/client/network_quiet.h"
#include "tests/standin/loopback_wait.h"
#include "tests/standin/standin_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class StandinImRecoveryTest : public StandinFixture
{
protected:
    TestEngine engine;
    std::unique_ptr<ProviderContainer> app;
    ProviderSubscription keep;
    QList<ImConnectionState> states;
    QString imUserId;
    std::optional<SignedIn> session;
    std::weak_ptr<V2TIMManager> sdk; // held by the client until it has signed out

    // A client signed in on the stand-in, with the IM service's address of this run.
    void startClient()
    {
        if (server->imServiceUrl().isEmpty()) {
            ASSERT_NE(server->listenIm(0), 0);
        }
        if (!session)
            session = signIn(kCompletePhone);
        imUserId = world().users.byPhone(kCompletePhone)->imUserId;
        const AuthTokenSnapshot tokens{
            session->accessToken, session->refreshToken,
            QString::fromStdString(session->data["next_step"].get<std::string>()), session->userId};
        std::shared_ptr<V2TIMManager> manager(
            createWebSocketImSdk(QUrl(server->imServiceUrl()), *clock).release());
        sdk = manager;
        app = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            appLifecycleProvider.overrideWithValue(engine.host().lifecycle()),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            sessionPersistenceProvider.overrideWithValue(
                std::static_pointer_cast<SessionPersistence>(
                    std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(tokens)),
            apiBaseUrlProvider.overrideWithValue(server->apiBaseUrl()),
            imSdkManagerProvider.overrideWithValue(manager),
        });
        keep = app->listen(imConnectionStateProvider,
                           [this](const ImConnectionState &state) { states.append(state); });
    }

    // The not-ready account's tries and waits must fit the client's wait
    // limit in virtual time, whatever the REST round trips cost in real time.
    bool runUntil(const std::function<bool()> &done)
    {
        return runLoopbackUntil(*clock, done, [this] { return app && !networkQuiet(*app); });
    }

    ImConnectionState state() { return app->read(imConnectionStateProvider); }

    // The client signs out and is freed while the stand-in and the clock still
    // run, so no part of it waits after the test for an answer that never comes.
    void stopClient()
    {
        if (!app)
            return;
        keep.close();
        app.reset();
        states.clear();
        EXPECT_TRUE(runUntil([&] { return sdk.expired(); }));
    }
    void TearDown() override { stopClient(); }

    HttpResult setImSessionStatus(const char *status, int retryAfterSeconds)
    {
        return http->json("POST", "/control/im-session-status",
                          {{"phone", toStdString(kCompletePhone)},
                           {"account_status", status},
                           {"retry_after_seconds", retryAfterSeconds}});
    }
    qsizetype imSessionRequests() const
    {
        return requestLog.filter(QStringLiteral("route=/api/v1/im/session ")).size();
    }

    // Ends the stand-in like a killed process, then starts it again on the
    // same ports over the same data folder.
    void killAndRestart(const std::function<void()> &whileDown)
    {
        const quint16 port = server->port();
        const quint16 imPort = QUrl(server->imServiceUrl()).port();
        http.reset();
        server.reset();
        whileDown();
        server = std::make_unique<standin::StandinServer>(config(false));
        ASSERT_EQ(server->listen(port), port);
        ASSERT_EQ(server->listenIm(imPort), imPort);
        http = std::make_unique<StandinHttp>(server->origin());
    }
};

TEST_F(StandinImRecoveryTest, ASignedInClientConnectsAndRecoversWhenTheStandinComesBack)
{
    startClient();
    ASSERT_TRUE(runUntil([this] { return state() == ImConnectionState::connected; }));
    EXPECT_TRUE(server->imService().isLoggedIn(imUserId));

    killAndRestart([this] {
        EXPECT_TRUE(runUntil([this] { return state() == ImConnectionState::reconnecting; }));
        // The SDK keeps trying while the service is away; nothing gives up.
        advanceClock(*clock, 5s);
        EXPECT_EQ(state(), ImConnectionState::reconnecting);
    });

    // The session handed out before the restart still logs in.
    ASSERT_TRUE(runUntil([this] {
        return state() == ImConnectionState::connected && server->imService().isLoggedIn(imUserId);
    }));
    EXPECT_FALSE(states.contains(ImConnectionState::failed));

    // And the connection carries messages again.
    const QString peer = world().users.byPhone(kNewcomerPhone)->imUserId;
    const std::shared_ptr<ImChatClient> client = app->read(imChatClientProvider);
    const ImMessagePtr sent = runTask(client->sendTrackedText({ImConversationKind::c2c, peer},
                                                              QStringLiteral("又见面了"), {}, {}));
    EXPECT_TRUE(server->imService().storedMessage(sent->providerMessageId).has_value());
}

TEST_F(StandinImRecoveryTest, TheImSigningKeyOutlivesARestartButNotAReset)
{
    const QString sig = server->imService().issueUserSig(QStringLiteral("u1"), 1h);
    restart();
    EXPECT_EQ(server->imService().issueUserSig(QStringLiteral("u1"), 1h), sig);
    restart(/*reset=*/true);
    EXPECT_NE(server->imService().issueUserSig(QStringLiteral("u1"), 1h), sig);
}

// The texts users see while the account's IM account is being set up, or
// after its set-up failed; the client keeps trying and connects once the
// account is ready.
TEST_F(StandinImRecoveryTest, AnImAccountThatIsNotReadySaysSoAndConnectsOnceReady)
{
    struct Case
    {
        const char *status;
        int retryAfterSeconds;
        QString text;
        qsizetype requests;              // before the client gives up for now
        std::chrono::milliseconds given; // virtual time until then
    };
    const Case cases[] = {
        {"provisioning", 2, QStringLiteral("聊天账号仍在初始化，请稍后重试"), 5, 8s},
        {"failed", 0, QStringLiteral("聊天账号初始化失败，请稍后重试"), 1, 0s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_EQ(setImSessionStatus(c.status, c.retryAfterSeconds).status, 200);
        const qsizetype before = imSessionRequests();
        const auto start = clock->monotonic();
        startClient();
        TaskProbe<void> connect(app->read(imConnectionStateProvider.notifier()).ensureConnected());
        ASSERT_TRUE(runUntil([&] { return connect.done(); }));
        const auto took = clock->monotonic() - start;
        // No upper bound: the wait loop moves virtual time on while replies
        // travel, so a busy machine stretches it; the request count bounds it.
        EXPECT_GE(took, c.given);
        ASSERT_TRUE(connect.failed());
        try {
            std::rethrow_exception(connect.error());
        } catch (const ImClientException &e) {
            EXPECT_EQ(e.message(), c.text);
            EXPECT_EQ(e.kind(), ImFailureKind::transient);
        } catch (...) {
            ADD_FAILURE() << "not an IM client failure";
        }
        EXPECT_EQ(imSessionRequests() - before, c.requests);
        EXPECT_FALSE(states.contains(ImConnectionState::connected));
        EXPECT_FALSE(server->imService().isLoggedIn(imUserId));

        ASSERT_EQ(setImSessionStatus("active", 0).status, 200);
        EXPECT_TRUE(runUntil([this] {
            return state() == ImConnectionState::connected &&
                   server->imService().isLoggedIn(imUserId);
        }));
        stopClient();
    }
}

} // namespace
