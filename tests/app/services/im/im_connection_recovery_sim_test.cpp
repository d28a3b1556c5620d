#include "im_test_world.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kAppId = 1400000001;

// The controller and the real SDK client on an in-process simulated service.
class ImConnectionOnSimulatedServiceTest : public ::testing::Test
{
protected:
    // The service outlives the world: the SDK client talks to it until disposed.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ImSimService service{*clock, ImSimConfig{kAppId, QByteArray(32, 'k')}};
    ImTestWorld world{clock};

    ImConnectionOnSimulatedServiceTest() { useAccount(world, QStringLiteral("u42")); }

    // `on` runs the real SDK client on the service, as the IM user `imUserId`.
    void useAccount(ImTestWorld &on, const QString &imUserId)
    {
        service.registerAccount(imUserId);
        on.sdk = std::shared_ptr<V2TIMManager>(createInProcessImSdk(service, *on.clock));
        on.sessions->make = [this, &on, imUserId] {
            ImSession session;
            session.sdkAppId = kAppId;
            session.imUserId = imUserId;
            session.userSig = service.issueUserSig(imUserId, std::chrono::hours(12));
            session.expiresAt = on.clock->nowUtc().addSecs(12 * 3600);
            session.accountStatus = QStringLiteral("active");
            return session;
        };
    }

    ~ImConnectionOnSimulatedServiceTest() override
    {
        // Logged out and torn down while the service is there to answer.
        runTask(world.container().read(imChatClientProvider)->dispose());
    }

    // Every call of the IM service fails as if it could not be reached.
    void serviceGoesAway()
    {
        for (const char *method : {"login", "getLoginStatus"}) {
            SimHook hook;
            hook.method = QString::fromLatin1(method);
            hook.failCode = 6200;
            hook.failDesc = QStringLiteral("network unreachable");
            hook.times = 1000;
            service.script().add(hook);
        }
        service.script().connectionEvent(QStringLiteral("u42"), QStringLiteral("failed"), 6200);
    }

    QList<qint64> loginSeconds()
    {
        QList<qint64> out;
        for (const auto &call : service.script().calls())
            if (call.method == QLatin1String("login"))
                out.append(call.atMonotonic.count() / 1000);
        return out;
    }
};

TEST_F(ImConnectionOnSimulatedServiceTest, RecoversOnTheRetryScheduleWhenTheServiceComesBack)
{
    world.controller();
    world.advance(0ms);
    ASSERT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_TRUE(service.isLoggedIn(QStringLiteral("u42")));
    EXPECT_EQ(loginSeconds(), QList<qint64>{0});

    serviceGoesAway();
    world.advance(0ms);
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    // Unknown twice (now and after 1 s): a hard reset, then retries after 3 and 10 s.
    world.advance(20s);
    EXPECT_EQ(loginSeconds(), (QList<qint64>{0, 1, 4, 14}));
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    EXPECT_EQ(service.script().callCount(QStringLiteral("unInitSDK")), 1);

    service.script().clearHooks(); // the service is back
    world.advance(23s);
    EXPECT_EQ(world.state(), ImConnectionState::reconnecting);
    world.advance(1s);
    EXPECT_EQ(loginSeconds(), (QList<qint64>{0, 1, 4, 14, 44}));
    EXPECT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_TRUE(service.isLoggedIn(QStringLiteral("u42")));

    const QStringList log = world.recoveryLog();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("phase=sdk_reset code=6200 generation=0 attempt=1"));
}

TEST_F(ImConnectionOnSimulatedServiceTest, ASecondDeviceOfAnotherUserReceivesWhatTheClientSends)
{
    // The other user's own client, signed in on its own device.
    ImTestWorld peer{clock};
    peer.initial = signedInAs(QStringLiteral("7"));
    useAccount(peer, QStringLiteral("u7"));
    peer.controller();
    world.controller();
    world.advance(0ms);
    ASSERT_EQ(world.state(), ImConnectionState::connected);
    ASSERT_EQ(peer.state(), ImConnectionState::connected);
    const std::shared_ptr<ImChatClient> peerClient = peer.container().read(imChatClientProvider);
    QList<ImMessagePtr> received;
    StreamSubscription listening = peerClient->events().listen([&received](const ImEvent &event) {
        if (const auto *message = std::get_if<ImMessageReceived>(&event))
            received.append(message->message);
    });

    auto client = world.container().read(imChatClientProvider);
    const ImMessagePtr sent = runTask(client->sendTrackedText(
        {ImConversationKind::c2c, QStringLiteral("u7")}, QStringLiteral("你好"), {}, {}));
    world.advance(0ms);

    ASSERT_EQ(received.size(), 1);
    const ImMessagePtr &message = received.first();
    EXPECT_EQ(message->providerMessageId, sent->providerMessageId);
    EXPECT_EQ(message->text, QStringLiteral("你好"));
    EXPECT_EQ(message->senderImUserId, QStringLiteral("u42"));
    // Seen from the receiver, the conversation is the one with the sender.
    EXPECT_EQ(message->conversationKey,
              (ImConversationKey{ImConversationKind::c2c, QStringLiteral("u42")}));
    EXPECT_FALSE(message->mine);

    listening.cancel();
    runTask(peerClient->dispose());
}

} // namespace
