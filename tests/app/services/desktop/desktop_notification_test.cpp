/*
 * These tests check how notification payloads are parsed and encoded, then drive the coordinator
 * with incoming messages and clicks. receive() emits a message from the scripted chat client, the
 * coordinator decides whether to show it, and shown() reads what the notification recorder got.
 * Clicks go back through tap(), and their effect is read from the fake shell's visits and raise
 * count. Work runs on a virtual clock, so a test has to advance the world before it looks at a
 * result. Overrides and the frame state have to be in place before SetUp starts listening to the
 * coordinator.
 */
#include "app/services/desktop/desktop_notification_coordinator.h"
#include "app/services/desktop/desktop_notification_payload.h"
#include "app/services/im/im_chat_client_provider.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/app/services/message_sound/message_sound_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Social payloads must carry this same process text to parse. The digits are repeated literally in
// the table and in the expected encoding below, so they have to change together.
const QString kProcess = QStringLiteral("1767225600000000");

TEST(DesktopNotificationPayloadTest, ParsesOnlyPayloadsOfThisAccountKindAndProcess)
{
    struct Case
    {
        const char *text;
        bool parses;
        const char *kind;
    };
    // The rows pin several rules. A target of blanks counts as missing, a user id is trimmed but
    // may not be empty, and a generation may be a number or decimal text, with 0 allowed and -1
    // refused. The social rows also need a matching process, a sequence above zero and a known
    // category.
    const Case cases[] = {
        {R"({"kind":"group","targetId":"  ","userId":"7","generation":1})", false, ""},
        {R"({"kind":"group","targetId":"42","userId":"7","generation":1})", true, "group"},
        {R"({"kind":"c2c","targetId":"u1","userId":" 7 ","generation":"3"})", true, "c2c"},
        {R"({"kind":"c2c","targetId":"u1","userId":"7","generation":-1})", false, ""},
        {R"({"kind":"c2c","targetId":"u1","userId":"","generation":1})", false, ""},
        {R"({"kind":"c2c","targetId":"u1","userId":"7"})", false, ""},
        {R"({"kind":"friend_requests","userId":"7","generation":0})", true, "friend_requests"},
        {R"({"kind":"social","sequence":"12","process":"1767225600000000","category":"group","userId":"7","generation":2})",
         true, "social"},
        {R"({"kind":"social","sequence":"12","process":"99","category":"group","userId":"7","generation":2})",
         false, ""},
        {R"({"kind":"social","sequence":"0","process":"1767225600000000","category":"group","userId":"7","generation":2})",
         false, ""},
        {R"({"kind":"social","sequence":"5","process":"1767225600000000","category":"other","userId":"7","generation":2})",
         false, ""},
        {R"({"kind":"mail","userId":"7","generation":1})", false, ""},
        {R"([1,2])", false, ""},
        {"not json", false, ""},
        {"   ", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto payload =
            DesktopNotificationPayload::tryParse(QString::fromUtf8(c.text), kProcess);
        // A mismatch ends the whole test here, and the trace names the row. The kind is compared
        // just for rows that parse, which is why refused rows leave it empty.
        ASSERT_EQ(payload.has_value(), c.parses);
        if (payload) {
            EXPECT_EQ(payload->kind(), QString::fromLatin1(c.kind));
        }
    }
    // The table's third row is parsed again to look at its fields: " 7 " must come out as "7" and
    // the text "3" as the number 3. It is dereferenced unchecked because the loop has already
    // required this text to parse.
    const auto parsed = DesktopNotificationPayload::tryParse(
        QStringLiteral(R"({"kind":"c2c","targetId":"u1","userId":" 7 ","generation":"3"})"),
        kProcess);
    EXPECT_EQ(parsed->userId, QStringLiteral("7"));
    EXPECT_EQ(parsed->generation, 3);

    DesktopNotificationPayload social;
    social.userId = QStringLiteral("7");
    social.generation = 2;
    social.sequence = QStringLiteral("12");
    social.category = QStringLiteral("friend");
    // The encoding is compared as exact text, so the order of the keys matters too. The process is
    // not set on the payload; it is handed to encode().
    EXPECT_EQ(social.encode(kProcess),
              QStringLiteral(R"({"kind":"social","sequence":"12","process":"1767225600000000",)"
                             R"("category":"friend","userId":"7","generation":2})"));
    EXPECT_EQ(DesktopNotificationPayload::tryParse(social.encode(kProcess), kProcess), social);
}

// The router and window as a notification click sees them.
class FakeShell final : public DesktopShellNavigator
{
public:
    QString location = QStringLiteral("/home");
    QStringList visits;
    int raised = 0;

    QString currentLocation() const override { return location; }
    void go(const QString &to) override
    {
        visits.append(to);
        location = to;
    }
    // Each call waits on the same shared source, so one setDone() on the frame releases every
    // waiting click.
    QCoro::Task<> firstFrameDrawn() override { return drawn(frame.task()); }
    void raiseWindow() override { ++raised; }

    // Drawn from the start unless a test says otherwise.
    SharedTaskSource<void> frame;

private:
    // The task is taken by value, so it lives in the coroutine's own frame, and being static the
    // coroutine does not depend on the shell object while it waits.
    static QCoro::Task<> drawn(SharedTask<void> frame) { co_await frame; }
};

class DesktopNotificationCoordinatorTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    // Friends "u7" and "u8", neither muted.
    std::shared_ptr<FakeSoundDirectory> directory =
        std::make_shared<FakeSoundDirectory>(*world.clock);
    // Declared after the world, so it is destroyed first and the subscription ends while the
    // container still exists.
    ProviderSubscription coordinator;
    // SetUp reads this once, so a derived fixture has to change it before calling the base SetUp.
    bool frameDrawnAtStart = true;

    void SetUp() override
    {
        if (frameDrawnAtStart)
            shell->frame.setDone();
        world.extra.push_back(desktopShellNavigatorProvider.overrideWithValue(
            std::static_pointer_cast<DesktopShellNavigator>(shell)));
        directory->friendPages = {
            {{{7, QStringLiteral("u7")}, {8, QStringLiteral("u8")}}, std::nullopt, false}};
        directory->friendMutes = {{7, false}, {8, false}};
        for (Override &settings : scriptedMessageSoundSettings(directory))
            world.extra.push_back(std::move(settings));
        // The listener ignores the value; listening is what brings the coordinator up and the
        // stored subscription is what holds it. The overrides are added above because they have to
        // be there when the container resolves its providers.
        coordinator = world.container().listen(
            desktopNotificationCoordinatorProvider,
            [](const std::shared_ptr<DesktopNotificationCoordinator> &) {}, Fire::Immediately);
        world.advance(0ms);
    }

    // In a c2c conversation the key is the other person's id, so the sender fills both fields. The
    // text stands for private content that must not reach a notification.
    void receive(const QString &id, const QString &from = QStringLiteral("u7"))
    {
        ImMessage message;
        message.providerMessageId = id;
        message.conversationKey = {ImConversationKind::c2c, from};
        message.senderImUserId = from;
        message.text = QStringLiteral("秘密内容");
        message.sentAt = world.clock->nowUtc();
        world.client->emitEvent(ImMessageReceived{makeImMessage(message)});
        world.advance(0ms);
    }
    const QList<NotificationRecorder::Shown> &shown()
    {
        return world.engine.notifications().shown();
    }
    // The value is converted to the provider's own state type, so a test can pass a plain false or
    // a PushPreference. Advancing by zero lets listeners react before the next message.
    template <typename T, typename V> void set(const StateProvider<T> &provider, V value)
    {
        world.container().read(provider.notifier()).setState(T(std::move(value)));
        world.advance(0ms);
    }
};

TEST_F(DesktopNotificationCoordinatorTest, NotifiesAMessageOnceWithoutItsContent)
{
    receive(QStringLiteral("m1"));
    // The same provider message id again must add nothing, so the count below stays at one.
    receive(QStringLiteral("m1"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].title, QStringLiteral("Sorvane 新消息"));
    EXPECT_EQ(shown()[0].body, QStringLiteral("你收到一条新消息"));
    EXPECT_FALSE(shown()[0].sound); // in the foreground the app rings itself
    EXPECT_GE(shown()[0].id, 0);
    const auto payload = DesktopNotificationPayload::tryParse(shown()[0].payload, QString());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->conversationKey,
              (ImConversationKey{ImConversationKind::c2c, QStringLiteral("u7")}));
    // The payload names the account that received the message, not the sender. A click is later
    // checked against that account.
    EXPECT_EQ(payload->userId, QStringLiteral("42"));

    // My own message and the conversation open in the foreground do not notify.
    shell->location = QStringLiteral("/conversations/c2c/u7");
    // This message comes from the conversation that is now open, so the count stays at one, while
    // the one from u8 below raises it to two.
    receive(QStringLiteral("m2"));
    EXPECT_EQ(shown().size(), 1);
    receive(QStringLiteral("m3"), QStringLiteral("u8"));
    EXPECT_EQ(shown().size(), 2);

    // In the background the open conversation notifies too, with sound.
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Hidden);
    receive(QStringLiteral("m4"));
    ASSERT_EQ(shown().size(), 3);
    EXPECT_TRUE(shown()[2].sound);
}

TEST_F(DesktopNotificationCoordinatorTest, QuietHoursAndMutedConversationsShowNothing)
{
    directory->friendMutes[7] = true;
    PushPreference allDay;
    allDay.quietMode = PushQuietMode::allDay;
    set(quietHoursValueProvider, allDay);
    // The sender is u8 because u7 is already muted; with u7 an empty list would not prove that
    // quiet hours did it.
    receive(QStringLiteral("m1"), QStringLiteral("u8"));
    EXPECT_TRUE(shown().isEmpty()) << "quiet hours";

    set(quietHoursValueProvider, PushPreference{});
    receive(QStringLiteral("m2"), QStringLiteral("u7"));
    EXPECT_TRUE(shown().isEmpty()) << "muted conversation";
    // This message must get through. It shows that quiet hours are really lifted, so the silence
    // for u7 came from the mute alone.
    receive(QStringLiteral("m3"), QStringLiteral("u8"));
    EXPECT_EQ(shown().size(), 1);

    // Settings that cannot be read show nothing either.
    set(quietHoursLoadProvider, Loaded::failure);
    // u8 notified a moment ago with the same preference, so the unchanged count can come just from
    // the failed load.
    receive(QStringLiteral("m4"), QStringLiteral("u8"));
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(DesktopNotificationCoordinatorTest, InTheBackgroundOnlyTheSoundSwitchDecidesTheRing)
{
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Hidden);
    set(soundSwitchValueProvider, false);
    // Switching the sound off must not hide the notification. It is still shown, but silent,
    // unlike the background message in the first coordinator test, which rings.
    receive(QStringLiteral("m1"));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_FALSE(shown()[0].sound);
}

TEST_F(DesktopNotificationCoordinatorTest, AClickRaisesTheWindowAndOpensTheMessagesTabOnce)
{
    receive(QStringLiteral("m1"));
    ASSERT_EQ(shown().size(), 1);
    const int id = shown()[0].id;
    // The three taps come before the world advances, so they compete as one burst and may lead to
    // a single visit.
    world.engine.notifications().tap(id);
    world.engine.notifications().tap(id);
    world.engine.notifications().tap(id);
    world.advance(0ms);
    EXPECT_EQ(shell->visits, QStringList{QStringLiteral("/messages")});
    EXPECT_GE(shell->raised, 1);
}

// Clicks that come while the window has not drawn yet wait for it.
class BeforeTheFirstFrameTest : public DesktopNotificationCoordinatorTest
{
protected:
    void SetUp() override
    {
        frameDrawnAtStart = false;
        DesktopNotificationCoordinatorTest::SetUp();
    }
};

// The first click is already waiting for the frame when three more arrive. Nothing may navigate
// until the frame is drawn, and then one click alone may act.
TEST_F(BeforeTheFirstFrameTest, ABurstOfClicksOnSeveralNotificationsNavigatesOnceForTheLast)
{
    receive(QStringLiteral("m1"), QStringLiteral("u7"));
    receive(QStringLiteral("m2"), QStringLiteral("u8"));
    ASSERT_EQ(shown().size(), 2);
    world.engine.notifications().tap(shown()[0].id);
    world.advance(0ms); // the first click's navigation now waits for the frame
    world.engine.notifications().tap(shown()[1].id);
    world.engine.notifications().tap(shown()[0].id);
    world.engine.notifications().tap(shown()[1].id);
    world.advance(0ms);
    EXPECT_TRUE(shell->visits.isEmpty());

    shell->frame.setDone();
    world.advance(0ms);
    // The overtaken first click gives up; the last one raises and navigates.
    EXPECT_EQ(shell->visits, QStringList{QStringLiteral("/messages")});
    EXPECT_EQ(shell->raised, 1);
}

TEST_F(DesktopNotificationCoordinatorTest, AClickAfterAnAccountSwitchIsIgnored)
{
    receive(QStringLiteral("m1"));
    ASSERT_EQ(shown().size(), 1);
    // The notification was made for account 42 and the session now belongs to 43. The old click
    // must neither navigate nor raise the window.
    world.store().setSession(accessTokenFor(QStringLiteral("43")), QStringLiteral("r43"),
                             QStringLiteral("entry_home"), QStringLiteral("43"));
    world.engine.notifications().tap(shown()[0].id);
    world.advance(0ms);
    EXPECT_TRUE(shell->visits.isEmpty());
    EXPECT_EQ(shell->raised, 0);
}

class WithoutNotificationServiceTest : public DesktopNotificationCoordinatorTest
{
protected:
    void SetUp() override
    {
        // The service is stopped before the base SetUp brings up the coordinator, so the
        // coordinator meets it stopped from the start.
        world.engine.notifications().setServiceRunning(false);
        DesktopNotificationCoordinatorTest::SetUp();
    }
};

TEST_F(WithoutNotificationServiceTest, NothingShowsAndNothingWaits)
{
    receive(QStringLiteral("m1"));
    // A full second of virtual time gives delayed work a chance to appear before the list is
    // checked.
    world.advance(1s);
    EXPECT_TRUE(shown().isEmpty());
}

} // namespace
