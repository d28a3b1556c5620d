// Sending from an open conversation: the local echo and the server's copy,
// the permission checks, the long-wait line and what a failure shows.

#include "app/session/session_store.h"
#include "conversation_page_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The world's constructor already answers this path with `can_send` true. A test that wants a
// refusal or a held answer registers the path again.
const QString kPeerAuthorization = QStringLiteral("/api/v1/me/c2c_send_authorizations/peer");

// A composer field the page reads and clears.
struct Field
{
    QString text;
    // The three callbacks capture `this`, so the field must stay in place for as long as the page
    // may call its composer. The first hands over the payload with its second part left empty, the
    // second only reads the text, and the third clears it.
    ConversationComposerPort port()
    {
        return {[this] {
                    return ConversationComposerPayload{text, {}};
                },
                [this] { return text; }, [this] { text.clear(); }};
    }
};

class ConversationPageSendingTest : public ::testing::Test
{
protected:
    ConversationPageWorld world;
    Field field;

    ConversationPageState &openPeer()
    {
        // The one message already in the chat gives the later list checks a fixed start: after a
        // successful send they expect m1 followed by the new id.
        world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
        ConversationPageState &page = world.openPeer();
        // EXPECT is used because GoogleTest's ASSERT macros return without a value, which does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(world.settle(page));
        page.setComposer(field.port());
        return page;
    }
    void startSend(ConversationPageState &page, const QString &text = QStringLiteral("hello"))
    {
        // The send is spawned and not awaited, so it may still be running when this returns.
        // Callers follow with until() to reach the state they want to check.
        field.text = text;
        spawn(page.send(), QStringLiteral("test"));
        drainEvents();
    }
    bool until(const std::function<bool()> &done)
    {
        // Queued events are drained before each check, since the send advances through the event
        // loop and the condition would otherwise look at old state.
        return waitUntil([&] {
            drainEvents();
            return done();
        });
    }
    static int echoes(const ConversationPageState &page)
    {
        int n = 0;
        for (const ImMessagePtr &m : page.messages()) {
            // A local echo is known by its id prefix. This counts echoes in every delivery state,
            // sending as well as failed.
            if (m->providerMessageId.startsWith(QStringLiteral("local-text:")))
                ++n;
        }
        return n;
    }
};

TEST_F(ConversationPageSendingTest, ASentTextReplacesItsEchoAndASecondSendMeanwhileDoesNothing)
{
    ConversationPageState &page = openPeer();
    // The hang must be set up before the send starts, or the call could finish before the checks
    // on the state in between.
    world.fake->hangNext(QStringLiteral("sendTrackedText"));
    startSend(page);
    // The fake counts a call as it comes in, even one that then hangs. A count of 1 therefore
    // means the send is inside the client and waiting there.
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendTrackedText")) == 1; }));
    EXPECT_TRUE(page.sending());
    EXPECT_TRUE(field.text.isEmpty());
    EXPECT_EQ(echoes(page), 1);
    EXPECT_EQ(page.messages().last()->delivery, ImMessageDeliveryState::sending);

    // The second text goes into the field while the first send hangs. The client count and the
    // echo count both stay at 1, so the second attempt neither queues nor adds a row.
    startSend(page, QStringLiteral("again"));
    drainEvents();
    EXPECT_EQ(world.fake->count(QStringLiteral("sendTrackedText")), 1);
    EXPECT_EQ(echoes(page), 1);

    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    // Comparing the whole list shows that the echo is gone, the sent message took its place at the
    // end, and nothing was added for "again".
    EXPECT_EQ(idsOf(page.messages()),
              (QStringList{QStringLiteral("m1"), QStringLiteral("sent-1")}));
}

TEST_F(ConversationPageSendingTest, TheServersCopyArrivingDuringTheSendNeverShowsBesideTheEcho)
{
    ConversationPageState &page = openPeer();
    world.fake->hangNext(QStringLiteral("sendTrackedText"));
    startSend(page);
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendTrackedText")) == 1; }));

    // The copy carries "sent-1", the id the hung send also ends with, and the same text as the
    // echo. It stands for the server's event overtaking the answer to the send.
    ImMessage copy =
        *chatMessage(world.peer, QStringLiteral("sent-1"), 2, true, QStringLiteral("hello"));
    copy.delivery = ImMessageDeliveryState::sent;
    world.fake->emitEvent(ImMessageReceived{makeImMessage(copy)});
    drainEvents();
    EXPECT_EQ(echoes(page), 1);
    // While the send is open the copy is kept out of the list, because showing it would put the
    // same text on screen twice.
    EXPECT_FALSE(idsOf(page.messages()).contains(QStringLiteral("sent-1")));

    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    EXPECT_EQ(echoes(page), 0);
    // A count of exactly 1 rules out both mistakes at the end: dropping the copy that was held
    // back, and adding it beside the result of the send.
    EXPECT_EQ(idsOf(page.messages()).count(QStringLiteral("sent-1")), 1);
}

// Every send checks the guards again in the background; the chat stays
// usable meanwhile, so the reply that beats that check is shown.
TEST_F(ConversationPageSendingTest, AReplyArrivingWhileTheGuardsAreCheckedAfterASendIsShown)
{
    ConversationPageState &page = openPeer();
    // Holding begins only after the page has opened, so that a synchronisation during opening is
    // not blocked. The counter is read next, to tell the new one from earlier ones.
    world.holdGuardSyncs = true;
    const int syncsBefore = world.guardSyncs;
    startSend(page);
    // Both conditions are needed. The send must be over and a further synchronisation must have
    // started, and that one is now waiting, which is the window the reply has to fall into.
    ASSERT_TRUE(until([&] { return !page.sending() && world.guardSyncs > syncsBefore; }));
    EXPECT_TRUE(page.composerEnabled());

    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("r1"), 3)});
    drainEvents();
    EXPECT_TRUE(idsOf(page.messages()).contains(QStringLiteral("r1")));

    // The held synchronisation now runs to its end and marks the guards ready. The reply must
    // survive that change as well.
    world.releaseGuardSyncs();
    drainEvents();
    EXPECT_TRUE(page.composerEnabled());
    EXPECT_TRUE(idsOf(page.messages()).contains(QStringLiteral("r1")));
}

TEST_F(ConversationPageSendingTest, ARefusedPeerGetsOneNoticePerAttemptAndARetryableEcho)
{
    world.server.on("GET", kPeerAuthorization, FakeReply::envelope({{"can_send", false}}));
    ConversationPageState &page = openPeer();
    startSend(page);
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    // Counts only system messages with exactly this text, so the echo of the user's own message is
    // never taken for a notice.
    const auto notices = [&] {
        int n = 0;
        for (const ImMessagePtr &m : page.messages()) {
            if (m->kind == ImMessageKind::system &&
                m->text == QStringLiteral("您不是对方好友，请添加后重试！"))
                ++n;
        }
        return n;
    };
    EXPECT_EQ(notices(), 1);
    // The refusal comes from the authorization answer alone, so the text never reaches the client.
    EXPECT_EQ(world.fake->count(QStringLiteral("sendTrackedText")), 0);
    ImMessagePtr echo;
    for (const ImMessagePtr &m : page.messages()) {
        if (m->providerMessageId.startsWith(QStringLiteral("local-text:")))
            echo = m;
    }
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->delivery, ImMessageDeliveryState::failed);
    // The lists are compared in order, so this fixes the order of the actions as well as which
    // ones are offered.
    EXPECT_EQ(page.echoActions(echo),
              (QList<ConversationEchoAction>{ConversationEchoAction::retry,
                                             ConversationEchoAction::removeLocal,
                                             ConversationEchoAction::copy}));

    page.runEchoAction(echo, ConversationEchoAction::retry);
    // `sending()` is already false before the retry gets going, so waiting for that alone could
    // end too early. The second notice shows that the new attempt really ran and was refused
    // again.
    ASSERT_TRUE(until([&] { return notices() == 2 && !page.sending(); }));
    // The retry works on the existing echo, so two attempts leave two notices but still one echo.
    EXPECT_EQ(echoes(page), 1);
}

TEST_F(ConversationPageSendingTest, TheLongWaitLineShowsAfterThirtySecondsUntilTheSendEnds)
{
    ConversationPageState &page = openPeer();
    world.fake->hangNext(QStringLiteral("sendTrackedText"));
    startSend(page);
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendTrackedText")) == 1; }));
    // The two steps add up to exactly 30 seconds of virtual time: nothing shows at 29,999 ms, and
    // the line appears with the next millisecond.
    world.advance(29999ms);
    EXPECT_FALSE(page.sendWaitNotice());
    world.advance(1ms);
    EXPECT_TRUE(page.sendWaitNotice());
    EXPECT_EQ(ConversationPageState::sendWaitText(),
              QStringLiteral("发送耗时较长，仍在等待处理结果，请勿重复发送"));
    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    EXPECT_FALSE(page.sendWaitNotice());
}

TEST_F(ConversationPageSendingTest, TheFailureDialogExplainsAModerationRefusalByItsCode)
{
    // The body depends on the code: 80001 has its own explanation, another code gets the general
    // sentence with the code under it, and without a code that last line is left out.
    struct Case
    {
        const char *name;
        std::optional<int> code;
        QString body;
    } cases[] = {
        {"moderation", 80001,
         QStringLiteral("这条消息未通过内容审核，请调整内容后重新发送。\n\n错误码：80001")},
        {"other code", 10016, QStringLiteral("暂时无法获取具体失败原因。\n\n错误码：10016")},
        {"no code", std::nullopt, QStringLiteral("暂时无法获取具体失败原因。")},
    };
    ConversationPageState &page = openPeer();
    QList<ConversationFailureDialog> dialogs;
    QObject::connect(&page, &ConversationPageState::failureDialog,
                     [&dialogs](const ConversationFailureDialog &d) { dialogs.append(d); });
    // All cases run on one page. The failure is scripted before each send, and the echo is taken
    // from the end of the list so that it belongs to the current round.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.fake->script(QStringLiteral("sendTrackedText"),
                           {0ms, false,
                            std::make_exception_ptr(
                                ImSendRejectedException(QStringLiteral("发送被拒绝"), c.code))});
        startSend(page);
        ASSERT_TRUE(until([&] { return !page.sending(); }));
        const ImMessagePtr echo = page.messages().last();
        ASSERT_TRUE(echo->providerMessageId.startsWith(QStringLiteral("local-text:")));
        EXPECT_EQ(echo->delivery, ImMessageDeliveryState::failed);
        page.showMessageFailure(echo);
        page.showMessageFailure(echo); // while shown, a second tap opens nothing
        ASSERT_FALSE(dialogs.isEmpty());
        EXPECT_EQ(dialogs.last().title, QStringLiteral("消息未发送"));
        EXPECT_EQ(dialogs.last().body, c.body);
        EXPECT_EQ(dialogs.last().button, QStringLiteral("知道了"));
        // The page has to be told that the dialog closed, or the next round's first tap would
        // count as a tap while one is shown. Six taps in three rounds thus give three dialogs.
        page.failureDialogClosed();
    }
    EXPECT_EQ(dialogs.size(), 3);
}

TEST_F(ConversationPageSendingTest, AnAcceptedSendThatFailsIsMarkedUnknownNotFailed)
{
    ConversationPageState &page = openPeer();
    ToastLog toasts(page);
    // The failure comes from the tracked send itself, so the message may have gone out. It is
    // therefore marked unknown, and the toast shows the exception's own text.
    world.fake->failNext(
        QStringLiteral("sendTrackedText"),
        ImClientException(QStringLiteral("发送超时"), 6013, ImFailureKind::transient));
    startSend(page);
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    EXPECT_EQ(page.messages().last()->delivery, ImMessageDeliveryState::unknown);
    EXPECT_EQ(toasts.texts.last(), QStringLiteral("发送超时"));
}

// With the display cache on, the text stays in the field until the checks pass.
class ConversationPageOfflineSendingTest : public ConversationPageSendingTest
{
protected:
    // SetUp() runs before the test body. The switch must be set this early because the world reads
    // it once, when the first page makes the container.
    void SetUp() override { world.displayCache = true; }
};

TEST_F(ConversationPageOfflineSendingTest, TheTextStaysInTheFieldUntilBothChecksPass)
{
    ConversationPageState &page = openPeer();
    ASSERT_FALSE(page.snapshotShown());
    // The answer is held only now, after the page has opened, so the hold falls on the check made
    // by the send.
    world.server.on("GET", kPeerAuthorization, FakeReply::held());
    world.fake->hangNext(QStringLiteral("sendTrackedText"));
    startSend(page);
    // One held request means the permission check is under way. At this point the echo is already
    // on screen while the field still has its text.
    ASSERT_TRUE(until([&] { return world.server.heldCount() == 1; }));
    EXPECT_EQ(field.text, QStringLiteral("hello"));
    EXPECT_EQ(echoes(page), 1);

    // Once permission is given the send goes on into the client. The field must be empty by the
    // time that call is counted, not only when the send ends.
    world.server.release(FakeReply::envelope({{"can_send", true}}));
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendTrackedText")) == 1; }));
    EXPECT_TRUE(field.text.isEmpty());
    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !page.sending(); }));
}

TEST_F(ConversationPageOfflineSendingTest,
       ATransientFailureBeforeAcceptanceRemovesTheEchoAndKeepsTheText)
{
    ConversationPageState &page = openPeer();
    ToastLog toasts(page);
    // The IM connection drops and does not come back within the connection's wait.
    world.fake->hangNext(QStringLiteral("getLoginStatus"));
    world.fake->emitState(ImConnectionState::disconnected);
    drainEvents();
    // The send starts while disconnected. Its echo shows at once and is taken away again when the
    // wait for the connection runs out.
    startSend(page);
    EXPECT_EQ(echoes(page), 1);
    world.advance(20s);
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    EXPECT_EQ(echoes(page), 0);
    EXPECT_EQ(field.text, QStringLiteral("hello"));
    EXPECT_EQ(world.fake->count(QStringLiteral("sendTrackedText")), 0);
    // This must stop the test when there is no toast, because last() may not be called on an empty
    // list.
    ASSERT_FALSE(toasts.texts.isEmpty());
    EXPECT_EQ(toasts.texts.last(), QStringLiteral("聊天尚未连接，请联网后发送，输入内容已保留"));
}

TEST_F(ConversationPageOfflineSendingTest, ATransientFailureOfAConsumedTextKeepsAFailedEcho)
{
    ConversationPageState &page = openPeer();
    // With acceptance reporting off, a failed call ends as failed. In the earlier test, which
    // leaves this setting alone, a transient failure ends as unknown.
    world.client->reportsAcceptance = false;
    world.fake->failNext(
        QStringLiteral("sendTrackedText"),
        ImClientException(QStringLiteral("网络不可用"), 9520, ImFailureKind::transient));
    startSend(page);
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    // Both checks passed, so the field was cleared: the echo is what is left of the text.
    EXPECT_TRUE(field.text.isEmpty());
    EXPECT_EQ(echoes(page), 1);
    EXPECT_EQ(page.messages().last()->delivery, ImMessageDeliveryState::failed);
}

} // namespace
