/*
 * Drives the notifications plug-in from its method channel, across a session bus, to a fake server
 * and back. Calls go out through the messenger, the server records what it was asked to show or
 * close, and clicks it sends return as events on the taps channel. Two kinds of id are in play:
 * the caller's own, such as 7, and the one the server hands out, and the tests check that the
 * plug-in keeps the two matched. A server must be started before the plug-in is created, except
 * where its absence is the point.
 */
#include "desktop_services.h"
#include "engine/platform_channels.h"
#include "fake_notification_server.h"
#include "plugin_call.h"
#include "plugins/local_notifications_plugin.h"
#include "tests/support/run_task.h"

using namespace orvat;
using orvat::test::callPlugin;
using orvat::test::EventRecorder;
using orvat::test::FakeNotificationServer;
using orvat::test::waitUntil;

namespace {

const QString kChannel = QString::fromLatin1(channels::kLocalNotifications);

QVariantMap showArguments(int id, bool sound, const QString &payload)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), QStringLiteral("Sorvane 新消息")},
            {QStringLiteral("body"), QStringLiteral("你收到一条新消息")},
            {QStringLiteral("sound"), sound},
            {QStringLiteral("payload"), payload}};
}

// Shows through the plug-in and tells why when it fails.
::testing::AssertionResult show(BinaryMessenger *messenger, const QVariantMap &arguments)
{
    // Returning an AssertionResult rather than asserting here lets the caller's ASSERT_TRUE stop
    // the test and print the plug-in's error code and message.
    const auto answer = callPlugin(messenger, kChannel, QStringLiteral("show"), arguments);
    if (answer.isSuccess())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << answer.errorCode().toStdString() << ": "
                                         << answer.result.error().message.toStdString();
}

} // namespace

TEST(LocalNotificationsDesktop, ShowsReplacesClosesAndReportsClicksThroughTheSessionBus)
{
    SORVANE_REQUIRE_DESKTOP_SERVICES();
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());

    BinaryMessenger messenger;
    LocalNotificationsPlugin plugin(&messenger);
    EventRecorder taps(&messenger, QString::fromLatin1(channels::kLocalNotificationTaps));

    EXPECT_EQ(callPlugin(&messenger, kChannel, QStringLiteral("initialize")).value(),
              QVariant(true));

    const QString firstPayload =
        QStringLiteral(R"({"kind":"c2c","targetId":"42","userId":"7","generation":1})");
    ASSERT_TRUE(show(&messenger, showArguments(7, false, firstPayload)));
    ASSERT_EQ(server.notified.size(), 1);
    const auto first = server.notified.at(0);
    EXPECT_EQ(first.appName, QStringLiteral("Sorvane"));
    // Zero tells the server that this is a new notification and replaces none.
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("Sorvane 新消息"));
    EXPECT_EQ(first.body, QStringLiteral("你收到一条新消息"));
    EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));
    // The hint is sent only when sound is off; with sound on, below, it is absent rather than
    // false.
    EXPECT_EQ(first.hints.value(QStringLiteral("suppress-sound")), QVariant(true));

    // The same id again replaces the notification on screen.
    const QString secondPayload =
        QStringLiteral(R"({"kind":"group","targetId":"9","userId":"7","generation":1})");
    ASSERT_TRUE(show(&messenger, showArguments(7, true, secondPayload)));
    ASSERT_EQ(server.notified.size(), 2);
    // The caller's id 7 is used again, so the plug-in must pass the server id it remembered from
    // the first show.
    EXPECT_EQ(server.notified.at(1).replacesId, first.id);
    EXPECT_FALSE(server.notified.at(1).hints.contains(QStringLiteral("suppress-sound")));

    // Clicks on other applications' notifications, and other actions, are not ours.
    server.invokeAction(first.id + 1000, QStringLiteral("default"));
    // If this one were reported, the "default" click after it would become the second event, and
    // the later check that events.at(1) carries "ninth" would fail.
    server.invokeAction(first.id, QStringLiteral("reply"));
    server.invokeAction(first.id, QStringLiteral("default"));
    ASSERT_TRUE(taps.waitForEvents(1));
    // The click names the first server id, yet the payload is the second one: replacing keeps the
    // id and swaps what is stored for it. The caller's id comes back as a qint64.
    EXPECT_EQ(taps.events.at(0), QVariant(QVariantMap{{QStringLiteral("id"), qint64(7)},
                                                      {QStringLiteral("payload"), secondPayload}}));

    ASSERT_TRUE(show(&messenger, showArguments(8, false, QStringLiteral("{}"))));
    const uint eighth = server.notified.last().id;
    ASSERT_TRUE(callPlugin(&messenger, kChannel, QStringLiteral("cancel"),
                           QVariantMap{{QStringLiteral("id"), 8}})
                    .isSuccess());
    EXPECT_EQ(server.closed, QList<uint>{eighth});
    ASSERT_TRUE(callPlugin(&messenger, kChannel, QStringLiteral("cancelAll")).isSuccess());
    // Only first.id is added: number eight was closed by its own cancel and must not be closed
    // twice.
    EXPECT_EQ(server.closed, (QList<uint>{eighth, first.id}));

    // Once closed, a late click on it is ignored; a new notification still works.
    ASSERT_TRUE(show(&messenger, showArguments(9, false, QStringLiteral("ninth"))));
    const uint ninth = server.notified.last().id;
    // Sent ahead of the valid click, so that by the time the valid one is reported a wrongly
    // accepted late click would already be in the list.
    server.invokeAction(first.id, QStringLiteral("default"));
    server.invokeAction(ninth, QStringLiteral("default"));
    ASSERT_TRUE(taps.waitForEvents(2));
    EXPECT_EQ(taps.events.at(1).toMap().value(QStringLiteral("payload")), QStringLiteral("ninth"));

    // A notification the server dismissed is forgotten too.
    server.closeFromServer(ninth);
    server.invokeAction(ninth, QStringLiteral("default"));
    ASSERT_TRUE(show(&messenger, showArguments(10, false, QStringLiteral("tenth"))));
    server.invokeAction(server.notified.last().id, QStringLiteral("default"));
    ASSERT_TRUE(taps.waitForEvents(3));
    EXPECT_EQ(taps.events.at(2).toMap().value(QStringLiteral("payload")), QStringLiteral("tenth"));
    // Five clicks besides these three were sent and dropped: another application's, "reply", and
    // late ones on closed notifications. An exact count catches any that slipped through.
    EXPECT_EQ(taps.events.size(), 3);
}

TEST(LocalNotificationsDesktop, ABusWithoutANotificationServiceIsUnavailable)
{
    SORVANE_REQUIRE_DESKTOP_SERVICES();
    BinaryMessenger messenger;
    LocalNotificationsPlugin plugin(&messenger);
    const auto initialized = callPlugin(&messenger, kChannel, QStringLiteral("initialize"));
    // Asking whether notifications work is answered with false, while trying to show one is an
    // error.
    EXPECT_EQ(initialized.value(), QVariant(false));
    const auto shown = callPlugin(&messenger, kChannel, QStringLiteral("show"),
                                  showArguments(1, false, QStringLiteral("{}")));
    EXPECT_EQ(shown.errorCode(), QLatin1String(channels::kErrorUnavailable));
    EXPECT_LT(shown.elapsed.count(), 3000);
}

// Covers the gap between sending a notification and learning its server id. A cancel that falls in
// it has nothing to close yet, so it must be kept until the id arrives and then carried out.
TEST(LocalNotificationsDesktop, ACancelWhileTheServiceStillWaitsToShowClosesWhatItShows)
{
    SORVANE_REQUIRE_DESKTOP_SERVICES();
    struct Case
    {
        const char *method;
        QVariantMap arguments;
    };
    const Case cases[] = {
        {"cancel", {{QStringLiteral("id"), 7}}},
        {"cancelAll", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        // A new server, messenger and plug-in for each case, so the recorded lists start empty.
        FakeNotificationServer server;
        ASSERT_TRUE(server.start());
        BinaryMessenger messenger;
        LocalNotificationsPlugin plugin(&messenger);

        // The server records the notification but keeps back the reply that carries its id.
        server.holdNotifyReplies = true;
        std::optional<MethodResult> shown;
        std::optional<MethodResult> cancelled;
        messenger.invokeMethod(
            kChannel,
            MethodCall{QStringLiteral("show"), showArguments(7, false, QStringLiteral("{}"))},
            [&](MethodResult r) { shown = std::move(r); });
        // Waits until the server has the notification, so the cancel below surely lands while the
        // show is unanswered.
        ASSERT_TRUE(waitUntil([&] { return !server.notified.isEmpty(); }));

        // The service has the notification but has not named it yet.
        messenger.invokeMethod(kChannel, MethodCall{QString::fromLatin1(c.method), c.arguments},
                               [&](MethodResult r) { cancelled = std::move(r); });
        test::drainEvents();
        // Without this check a close sent too early, with no valid id, could go unnoticed.
        EXPECT_TRUE(server.closed.isEmpty());

        server.releaseNotifyReplies();
        ASSERT_TRUE(waitUntil([&] { return shown && cancelled; }));
        EXPECT_TRUE(shown->isSuccess());
        EXPECT_TRUE(cancelled->isSuccess());
        // Exactly one close, for the id that was released late.
        EXPECT_EQ(server.closed, QList<uint>{server.notified.first().id});
    }
}
