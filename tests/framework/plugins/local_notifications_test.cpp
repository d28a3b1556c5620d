#include "framework/plugins/local_notifications.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

class LocalNotificationsTest : public ::testing::Test
{
protected:
    LocalNotificationsTest()
    {
        QObject::connect(&notifications, &LocalNotifications::tapped,
                         [this](const NotificationTap &tap) { taps.append(tap); });
    }

    test::TestEngine engine;
    LocalNotifications notifications{engine.messenger()};
    QList<NotificationTap> taps;
};

} // namespace

TEST_F(LocalNotificationsTest, InitializeListensForTapsBeforeAsking)
{
    engine.notifications().holdReplies();
    auto initialized = notifications.initialize();
    EXPECT_EQ(engine.notifications().tapListenerCount(), 1)
        << "listening starts before the plug-in is asked";
    engine.notifications().releaseReplies();
    EXPECT_TRUE(test::runTask(std::move(initialized)));

    test::runTask(
        notifications.show({7, QStringLiteral("Sorvane 新消息"), QStringLiteral("你收到一条新消息"),
                            true, QStringLiteral("{\"kind\":\"c2c\"}")}));
    EXPECT_EQ(engine.notifications().tap(7), 1);
    EXPECT_EQ(engine.notifications().tap(8, QStringLiteral("other")), 1);
    test::drainUntilIdle();
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps[0].id, 7);
    EXPECT_EQ(taps[0].payload, QStringLiteral("{\"kind\":\"c2c\"}"));
    EXPECT_EQ(taps[1].payload, QStringLiteral("other"));

    // A second initialize keeps the one subscription.
    EXPECT_TRUE(test::runTask(notifications.initialize()));
    EXPECT_EQ(engine.notifications().tapListenerCount(), 1);
}

TEST_F(LocalNotificationsTest, ShowAndCancelReachThePlugIn)
{
    test::runTask(notifications.show(
        {1, QStringLiteral("t1"), QStringLiteral("b1"), false, QStringLiteral("p1")}));
    test::runTask(notifications.show(
        {2, QStringLiteral("t2"), QStringLiteral("b2"), true, QStringLiteral("p2")}));
    test::runTask(notifications.cancel(1));

    const auto &recorder = engine.notifications();
    ASSERT_EQ(recorder.shown().size(), 2);
    const auto &second = recorder.shown()[1];
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.title, QStringLiteral("t2"));
    EXPECT_EQ(second.body, QStringLiteral("b2"));
    EXPECT_TRUE(second.sound);
    EXPECT_EQ(second.payload, QStringLiteral("p2"));
    EXPECT_EQ(recorder.cancelledIds(), QList<int>{1});
    ASSERT_EQ(recorder.onScreen().size(), 1);
    EXPECT_EQ(recorder.onScreen()[0].id, 2);

    test::runTask(notifications.cancelAll());
    EXPECT_TRUE(recorder.onScreen().isEmpty());
    EXPECT_EQ(recorder.cancelAllCount(), 1);
}

TEST_F(LocalNotificationsTest, NoNotificationServiceAnswersFalse)
{
    engine.notifications().setServiceRunning(false);
    EXPECT_FALSE(test::runTask(notifications.initialize()));
}

TEST(LocalNotificationsWithoutPlugin, InitializeIsUnavailableAndListensAgainLater)
{
    BinaryMessenger messenger;
    LocalNotifications notifications(&messenger);
    EXPECT_TRUE(test::thrownBy<PluginUnavailableException>(notifications.initialize()));
    test::drainUntilIdle();
    EXPECT_FALSE(notifications.isListeningForTaps()) << "the failed tap stream is dropped";

    // The plug-in appears (registered late); the next initialize listens again.
    test::NotificationRecorder recorder;
    recorder.install(&messenger);
    QList<NotificationTap> taps;
    QObject::connect(&notifications, &LocalNotifications::tapped,
                     [&](const NotificationTap &tap) { taps.append(tap); });
    EXPECT_TRUE(test::runTask(notifications.initialize()));
    EXPECT_TRUE(notifications.isListeningForTaps());
    recorder.tap(3, QStringLiteral("p"));
    test::drainUntilIdle();
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0].id, 3);
}
