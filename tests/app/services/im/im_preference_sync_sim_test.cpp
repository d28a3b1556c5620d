// The preference synchroniser as the app runs it: the connection controller
// asks for a full synchronisation after login, the saved preferences come
// over the REST client, and the pins land in the simulated IM service.

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client_provider.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "im_test_world.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Shared by the service and the sessions handed to the client, which have to name the same app.
constexpr qint64 kAppId = 1400000001;

class PreferenceSyncOnSimulatedServiceTest : public ::testing::Test
{
protected:
    // The order of these members matters: the service, the world and the server are built on the
    // clock, and the SDK made in the constructor runs on the service. Destruction goes the other
    // way round, so the world goes before the service.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ImSimService service{*clock, ImSimConfig{kAppId, QByteArray(32, 'k')}};
    ImTestWorld world{clock};
    FakeRestServer server{clock};
    FakeSession session{tokensOf("t", "r")};

    // The settings on `world` must be in place before the first container() call, which builds the
    // overrides once and keeps them. Setting `sdk` makes the world run the real chat client on it
    // instead of the fake one.
    PreferenceSyncOnSimulatedServiceTest()
    {
        for (const char *user : {"u42", "peer"})
            service.registerAccount(QString::fromLatin1(user));
        world.sdk = std::shared_ptr<V2TIMManager>(createInProcessImSdk(service, *world.clock));
        world.realPreferenceSynchronizer = true;
        // The signature has to come from the service itself, since the default scripted session
        // carries just a made-up text. Both the signature and `expiresAt` run for 12 hours.
        world.sessions->make = [this] {
            ImSession s;
            s.sdkAppId = kAppId;
            s.imUserId = QStringLiteral("u42");
            s.userSig = service.issueUserSig(QStringLiteral("u42"), std::chrono::hours(12));
            s.expiresAt = world.clock->nowUtc().addSecs(12 * 3600);
            s.accountStatus = QStringLiteral("active");
            return s;
        };
        // REST requests take their tokens from `session`, not from the world's session store, and
        // go to the loopback server.
        world.extra.push_back(networkClientProvider.overrideWith([this](Ref &) {
            AppClientOptions options;
            options.clock = clock;
            options.baseUrl = server.baseUrl();
            return std::make_shared<NetworkClient>(
                HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
                nullptr);
        }));
    }

    // Lets loopback replies and SDK answers arrive (the REST exchange is real),
    // moving no virtual time; false when `done` never held.
    template <typename F> bool eventually(F done)
    {
        // Each round first runs what is due on the virtual clock, then gives the Qt event loop 5
        // ms of real time for socket traffic. With 500 rounds the wait gives up after roughly 2.5
        // seconds.
        for (int i = 0; i < 500 && !done(); ++i) {
            world.advance(0ms);
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Asked once more because the last round may have brought the result.
        return done();
    }

    // The body runs before the members are destroyed, so the client can still finish its disposal
    // with the container, service and clock alive.
    ~PreferenceSyncOnSimulatedServiceTest() override
    {
        runTask(world.container().read(imChatClientProvider)->dispose());
    }
};

TEST_F(PreferenceSyncOnSimulatedServiceTest, ALoginReplaysTheSavedPinIntoTheSdk)
{
    service.script().injectText(QStringLiteral("peer"), QStringLiteral("u42"),
                                QStringLiteral("hi"));
    server.on("GET", "/api/v1/me/push-preferences", FakeReply::envelope({{"version", 2}}));
    server.on("GET", "/api/v1/me/conversation-preferences", [](const RecordedRequest &request) {
        json items = json::array();
        // Only the c2c listing has an item; a request for another conversation type gets an empty
        // page. `has_more` is false, so one page ends each listing. The pin is later found under
        // c2c:peer, which follows `im_user_id` and not the friend id 7.
        if (request.rawQuery.contains(QStringLiteral("conversation_type=c2c")))
            items.push_back({{"friend_user_id", "7"},
                             {"im_user_id", "peer"},
                             {"mute_notifications", false},
                             {"pinned", true},
                             {"conversation_remark", nullptr},
                             {"version", 3},
                             {"has_preference", true},
                             {"conversation_type", "c2c"}});
        return FakeReply::envelope(
            {{"items", items}, {"has_more", false}, {"next_cursor", nullptr}});
    });

    world.controller();
    // Waits for the empty pending state as well as for the pin call, because the call can be
    // counted before the synchroniser has finished its bookkeeping.
    EXPECT_TRUE(eventually([this] {
        return service.script().callCount(QStringLiteral("pinConversation")) == 1 &&
               world.container().read(imNotificationPreferencePendingProvider).isEmpty();
    }));
    ASSERT_EQ(world.state(), ImConnectionState::connected);
    EXPECT_EQ(service.script().callCount(QStringLiteral("pinConversation")), 1);
    // Reads the pins back through the client, so the test rests on the resulting state and not
    // just on a call having been made. A conversation missing from the hash would read as false
    // and fail too.
    const QHash<QString, bool> pins =
        runTask(world.container().read(imChatClientProvider)->loadConversationPinStates());
    EXPECT_EQ(pins.value(QStringLiteral("c2c:peer")), true);
    EXPECT_EQ(world.engine.logMessages(QStringLiteral("im.preference_sync")).size(), 2)
        << "start and complete of the login's batch";
}

} // namespace
