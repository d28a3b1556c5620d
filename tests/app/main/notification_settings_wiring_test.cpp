// The message alerts as the module root joins them read the notification
// settings' push holder: a quiet-hours save made with no settings page open
// governs the next message at once.
#include "app/api/client/network_client_provider.h"
#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/main/chat_wiring.h"
#include "app/services/desktop/desktop_notification_coordinator.h"
#include "app/services/desktop/desktop_notification_navigation.h"
#include "app/services/message_sound/im_message_sound_coordinator.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_controller.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class HomeShell final : public DesktopShellNavigator
{
public:
    QString currentLocation() const override { return QStringLiteral("/home"); }
    void go(const QString &) override {}
    QCoro::Task<> firstFrameDrawn() override { co_return; }
    void raiseWindow() override {}
};

// Signed in as 42 against a loopback service: "u7" is friend 7, not muted.
class NotificationSettingsWiringTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    FakeRestServer server{world.clock};
    Preferences preferences{world.engine.messenger()};
    ProviderSubscription coordinator;
    ProviderSubscription sounds;

    ~NotificationSettingsWiringTest() override { server.holdEverything(); }

    void start()
    {
        server.on("GET", "/api/v1/me/push-preferences",
                  FakeReply::envelope({{"quiet_mode", "disabled"}, {"version", 1}}));
        server.on("PUT", "/api/v1/me/push-preferences",
                  FakeReply::envelope({{"quiet_mode", "all_day"}, {"version", 2}}));
        server.on("GET", "/api/v1/friends",
                  FakeReply::envelope({{"items", {{{"friend_user_id", 7}, {"im_user_id", "u7"}}}},
                                       {"next_cursor", nullptr},
                                       {"has_more", false}}));
        server.on("GET", "/api/v1/me/friends/7/conversation_preferences",
                  FakeReply::envelope({{"mute_notifications", false}, {"version", 1}}));
        runTask(preferences.open());
        world.extra.push_back(apiBaseUrlProvider.overrideWithValue(server.baseUrl()));
        world.extra.push_back(preferencesProvider.overrideWithValue(preferences));
        world.extra.push_back(desktopShellNavigatorProvider.overrideWithValue(
            std::static_pointer_cast<DesktopShellNavigator>(std::make_shared<HomeShell>())));
        for (Override &part : chatWiring())
            world.extra.push_back(std::move(part));
        coordinator = world.container().listen(
            desktopNotificationCoordinatorProvider,
            [](const std::shared_ptr<DesktopNotificationCoordinator> &) {}, Fire::Immediately);
        // Kept for the app's life by the root, as here.
        sounds = world.container().listen(
            imMessageSoundCoordinatorProvider, [](const bool &) {}, Fire::Immediately);
    }

    QString alertRecords()
    {
        return world.container().read(messageAlertDiagnosticsProvider)->summary();
    }
    qsizetype shown() { return world.engine.notifications().shown().size(); }

    // What the desktop notifications decided so far; the sounds record their
    // own refusals (no IM connection here) on the same list.
    qsizetype notificationDecisions()
    {
        const QString records = alertRecords();
        return records.count(QStringLiteral("notificationRequested")) +
               records.count(QStringLiteral("notificationFailed")) +
               records.count(QStringLiteral("preferencesSuppressed"));
    }

    // Until the desktop notification has been decided: shown or suppressed.
    void receiveFrom(const QString &imUserId, const QString &id)
    {
        const qsizetype before = notificationDecisions();
        ImMessage message;
        message.providerMessageId = id;
        message.conversationKey = {ImConversationKind::c2c, imUserId};
        message.senderImUserId = imUserId;
        message.text = QStringLiteral("你好");
        message.sentAt = world.clock->nowUtc();
        world.client->emitEvent(ImMessageReceived{makeImMessage(message)});
        ASSERT_TRUE(waitUntil([&] {
            world.advance(0ms);
            return notificationDecisions() > before;
        })) << alertRecords().toStdString();
    }
};

TEST_F(NotificationSettingsWiringTest, AnAllDaySaveSilencesTheNextMessageWithoutARestart)
{
    start();
    receiveFrom(QStringLiteral("u7"), QStringLiteral("m1"));
    EXPECT_EQ(shown(), 1) << alertRecords().toStdString();

    // No settings page: the alerts' own hold keeps the push holder.
    ASSERT_TRUE(world.container().exists(pushQuietHoursProvider));
    runTask(world.container()
                .read(pushQuietHoursProvider.notifier())
                .save(PushQuietMode::allDay, std::nullopt, std::nullopt));
    receiveFrom(QStringLiteral("u7"), QStringLiteral("m2"));
    EXPECT_EQ(shown(), 1) << alertRecords().toStdString();
    EXPECT_EQ(server.count("GET", "/api/v1/me/push-preferences"), 1)
        << "the holder is the alerts' one source";
}

} // namespace
