/*
 * Runs the desktop notification coordinator against settings read over HTTP from a loopback
 * server. start() scripts the replies, adds the provider overrides and then starts the
 * coordinator, so it has to come before receiveFrom(). receiveFrom() emits one private message
 * from the test client and waits until a decision can be seen, either a shown notification or a
 * changed diagnostics summary. Waiting needs both the world's own clock and the Qt event loop,
 * because the replies arrive over a real socket.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/notification/push_preference_repository.h"
#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/services/desktop/desktop_notification_coordinator.h"
#include "app/services/desktop/desktop_notification_navigation.h"
#include "app/services/message_sound/im_message_sound_account_sources.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The account's quiet hours as the service has them; the module root reads
// them from the notification settings' push holder instead.
QCoro::Task<std::optional<PushPreference>> serviceQuietHours(Ref ref)
{
    // ref is used only before the coroutine waits. The local shared pointer keeps the repository
    // alive while fetch() is under way.
    const std::shared_ptr<PushPreferenceRepository> repository =
        ref.watch(pushPreferenceRepositoryProvider);
    const PushPreference preference = co_await repository->fetch();
    co_return preference;
}

// Stays at "/home" whatever go() is told, and firstFrameDrawn() ends at once, so nothing waits for
// a real window.
class HomeShell final : public DesktopShellNavigator
{
public:
    QString currentLocation() const override { return QStringLiteral("/home"); }
    void go(const QString &) override {}
    QCoro::Task<> firstFrameDrawn() override { co_return; }
    void raiseWindow() override {}
};

// The desktop notifications over the sources the module root installs,
// against a loopback service: "u7" is friend 7, not muted.
class DesktopNotificationSourcesTest : public ::testing::Test
{
protected:
    // Declared first because the server takes its clock and the preferences its messenger. Members
    // are destroyed in reverse order, so the coordinator's subscription goes before everything it
    // depends on.
    ImTestWorld world;
    FakeRestServer server{world.clock};
    Preferences preferences{world.engine.messenger()};
    ProviderSubscription coordinator;

    void start(const nlohmann::json &pushPreference)
    {
        server.on("GET", "/api/v1/me/push-preferences", FakeReply::envelope(pushPreference));
        // One page with one friend. It links the IM id u7 to the user id 7, which the path of the
        // conversation preferences below contains.
        server.on("GET", "/api/v1/friends",
                  FakeReply::envelope({{"items", {{{"friend_user_id", 7}, {"im_user_id", "u7"}}}},
                                       {"next_cursor", nullptr},
                                       {"has_more", false}}));
        server.on("GET", "/api/v1/me/friends/7/conversation_preferences",
                  FakeReply::envelope({{"mute_notifications", false}, {"version", 1}}));
        // Opened before it is handed to the container as a finished value.
        runTask(preferences.open());
        world.extra.push_back(apiBaseUrlProvider.overrideWithValue(server.baseUrl()));
        world.extra.push_back(preferencesProvider.overrideWithValue(preferences));
        world.extra.push_back(desktopShellNavigatorProvider.overrideWithValue(
            std::static_pointer_cast<DesktopShellNavigator>(std::make_shared<HomeShell>())));
        for (Override &source : accountMessageSoundSources())
            world.extra.push_back(std::move(source));
        world.extra.push_back(imMessageSoundQuietHoursProvider.overrideWith(serviceQuietHours));
        // The callback is empty because listening itself is what starts the coordinator. The
        // subscription is kept in a member so that it lasts for the whole test.
        coordinator = world.container().listen(
            desktopNotificationCoordinatorProvider,
            [](const std::shared_ptr<DesktopNotificationCoordinator> &) {}, Fire::Immediately);
        settle();
    }

    // Loopback replies come in on later turns of the event loop.
    void settle()
    {
        // Advancing by 0 ms runs what is already due without moving the time. Each turn then gives
        // Qt at most 20 ms, so settling takes about 400 ms at the longest.
        for (int turn = 0; turn < 20; ++turn) {
            world.advance(0ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    QString alertRecords()
    {
        return world.container().read(messageAlertDiagnosticsProvider)->summary();
    }

    // Until the coordinator has decided about the message: shown, or a
    // suppression recorded.
    void receiveFrom(const QString &imUserId, const QString &id)
    {
        // Both values are taken before the message is emitted; taken later, a decision made at
        // once would look like no change and the wait would run out.
        const qsizetype before = shown();
        const QString recordsBefore = alertRecords();
        ImMessage message;
        message.providerMessageId = id;
        message.conversationKey = {ImConversationKind::c2c, imUserId};
        message.senderImUserId = imUserId;
        message.text = QStringLiteral("你好");
        message.sentAt = world.clock->nowUtc();
        world.client->emitEvent(ImMessageReceived{makeImMessage(message)});
        ASSERT_TRUE(waitUntil([&] {
            world.advance(0ms);
            return shown() != before || alertRecords() != recordsBefore;
        }));
    }

    qsizetype shown() { return world.engine.notifications().shown().size(); }
};

// The second message leaves the count at 1. Because receiveFrom() has waited for a new record,
// this means it was held back and not merely late.
TEST_F(DesktopNotificationSourcesTest, AMessageFromAFriendNotifies)
{
    start({{"quiet_mode", "disabled"}});
    receiveFrom(QStringLiteral("u7"), QStringLiteral("m1"));
    EXPECT_EQ(shown(), 1) << alertRecords().toStdString();
    // Someone who is not a friend counts as muted.
    receiveFrom(QStringLiteral("u9"), QStringLiteral("m2"));
    EXPECT_EQ(shown(), 1);
}

TEST_F(DesktopNotificationSourcesTest, AllDayQuietHoursNotifyNothing)
{
    start({{"quiet_mode", "all_day"}});
    receiveFrom(QStringLiteral("u7"), QStringLiteral("m1"));
    EXPECT_EQ(shown(), 0);
    // A count of 0 would also be seen if the service had never been asked, so the requests are
    // checked as well.
    EXPECT_FALSE(server.requests().isEmpty()) << "the settings were read from the service";
}

} // namespace
