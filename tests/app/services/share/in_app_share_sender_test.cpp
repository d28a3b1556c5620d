/*
 * Drives an in-app share send against a scripted IM side and checks which calls are made, in what
 * order, and what result comes back. The fixture builds a sender whose operations lead to one
 * Script, which logs each call and then waits, fails or answers as set. Script and sender run on
 * one virtual clock, so a sleeping step goes no further until a test advances it. Tests set the
 * script first, then use sendNow() for a send run to its end, or start() to step in halfway.
 */
#include "app/core/errors/api_exception.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/share/in_app_share_sender.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kUrl =
    QStringLiteral("https://share.example/s/abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG");

// What the IM side does, step by step, and what it was asked.
struct Script
{
    // Has to be the clock the sender is given too, or the script's delays and the sender's time
    // limit would not run on the same time.
    std::shared_ptr<VirtualClock> clock;
    QStringList calls;
    // Null lets the connection succeed; sendError below works the same way for the send.
    std::exception_ptr connectError;
    bool allowed = true;
    bool receipts = true;
    // The send: it notes the message as created first when `created`, then
    // waits `sendDelay`, then fails with `sendError` or answers `delivery`.
    bool created = true;
    // Zero skips the sleep altogether, so the send step then answers without suspending.
    std::chrono::milliseconds sendDelay{0};
    std::exception_ptr sendError;
    ImMessageDeliveryState delivery = ImMessageDeliveryState::sent;
    // Runs while the connection is being made (a sign-out, say).
    std::function<void()> duringConnect;
};

// Logs the call first, then takes 1ms of virtual time. The hook runs after that wait and before
// the error is raised, so a change it makes is in force by the time the sender resumes, whether
// the connection succeeded or not.
QCoro::Task<> connectStep(Script *script)
{
    script->calls.append(QStringLiteral("connect"));
    co_await script->clock->sleep(1ms);
    if (script->duringConnect)
        script->duringConnect();
    if (script->connectError)
        std::rethrow_exception(script->connectError);
}

QCoro::Task<bool> canSendTo(Script *script, QString peer)
{
    script->calls.append(QStringLiteral("canSendTo:") + peer);
    co_await script->clock->sleep(1ms);
    co_return script->allowed;
}

QCoro::Task<bool> readReceipts(Script *script, qint64 chatGroupId, QString imGroupId)
{
    script->calls.append(QStringLiteral("readReceipts:%1:%2").arg(chatGroupId).arg(imGroupId));
    co_await script->clock->sleep(1ms);
    co_return script->receipts;
}

QCoro::Task<ImMessagePtr> sendText(Script *script, ImConversationKey key, QString text,
                                   ImSendOptions options, std::function<void()> onCreated)
{
    // A bare share carries no reply, no share card and no mentions. Should one be set, ":options"
    // is added to the logged call, and the tests that compare the full call list fail.
    const bool plain = !options.replyTo && !options.share && options.mentions.isEmpty();
    script->calls.append(
        QStringLiteral("send:%1:%2%3")
            .arg(key.value(), text, plain ? QString() : QStringLiteral(":options")));
    // Reported before the delay and before a scripted error, so a send that stalls or throws
    // afterwards is one whose message already exists. With created false the same error arrives
    // with no message behind it.
    if (script->created)
        onCreated();
    if (script->sendDelay.count() > 0)
        co_await script->clock->sleep(script->sendDelay);
    if (script->sendError)
        std::rethrow_exception(script->sendError);
    ImMessage message;
    message.conversationKey = key;
    message.text = text;
    message.mine = true;
    message.delivery = script->delivery;
    co_return makeImMessage(std::move(message));
}

ChatShareRecipient friendRecipient()
{
    ChatShareRecipient recipient;
    recipient.conversation = {ImConversationKind::c2c, QStringLiteral("im_maple")};
    recipient.title = QStringLiteral("枫");
    recipient.peerUserId = 7;
    return recipient;
}

// The default id makes a complete group recipient; passing std::nullopt or 0 gives one the sender
// has to refuse.
ChatShareRecipient groupRecipient(std::optional<qint64> chatGroupId = 31)
{
    ChatShareRecipient recipient;
    recipient.conversation = {ImConversationKind::group, QStringLiteral("@TGS#grp")};
    recipient.title = QStringLiteral("读书会");
    recipient.chatGroupId = chatGroupId;
    return recipient;
}

ShareLink linkTo(const QString &url)
{
    ShareLink link;
    link.shareId = 5;
    link.shareUrl = url;
    return link;
}

// Members are initialised in the order they are declared, and the order matters here: the script
// copies the clock, and makeSender() uses both. Moving sender above them would hand it a clock
// that is not there yet.
class InAppShareSenderTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Script script{clock};
    // The sender gets a callback that reads this flag, not a copy of its value, so changing it
    // while a send is running looks like the session ending at that moment.
    bool current = true;
    std::shared_ptr<InAppShareSender> sender = makeSender();

    std::shared_ptr<InAppShareSender> makeSender()
    {
        // The operations keep this bare pointer, so the script has to outlive the sender's use of
        // them.
        Script *s = &script;
        InAppShareSenderOperations operations;
        // The lambdas are plain functions that call the coroutines above and pass the pointer as
        // an argument. A coroutine keeps its arguments in its own frame, while a lambda's captures
        // stay in the lambda object, so a running step does not depend on that object.
        operations.ensureConnected = [s] { return connectStep(s); };
        operations.canSendTo = [s](QString peer) { return canSendTo(s, std::move(peer)); };
        operations.readReceiptsEnabled = [s](qint64 id, QString group) {
            return readReceipts(s, id, std::move(group));
        };
        operations.setGroupReadReceipts = [s](QString group, bool on) {
            s->calls.append(QStringLiteral("setReceipts:%1:%2").arg(group).arg(on));
        };
        operations.sendText = [s](ImConversationKey key, QString text, ImSendOptions options,
                                  std::function<void()> onCreated) {
            return sendText(s, std::move(key), std::move(text), std::move(options),
                            std::move(onCreated));
        };
        return std::make_shared<InAppShareSender>(std::move(operations), clock);
    }

    // Begins a send and returns without moving the clock, leaving the test to choose how far it
    // gets.
    TaskProbe<ChatShareSendResult> start(ChatShareRecipient recipient = friendRecipient(),
                                         QString url = kUrl)
    {
        return TaskProbe<ChatShareSendResult>(
            sender->send([this] { return current; }, linkTo(url), std::move(recipient)));
    }

    // Moves the clock on by a full minute, well past the twenty-second limit on a send, so even a
    // stalled one has to end here. An earlier send still waiting on the same clock moves on as
    // well, which OneSendAtATime makes use of.
    ChatShareSendResult sendNow(ChatShareRecipient recipient = friendRecipient(),
                                QString url = kUrl)
    {
        TaskProbe<ChatShareSendResult> probe = start(std::move(recipient), std::move(url));
        advanceClock(*clock, 1min);
        EXPECT_TRUE(probe.done());
        return probe.done() ? probe.value() : ChatShareSendResult{};
    }
};

TEST_F(InAppShareSenderTest, AOneToOneShareChecksThePeerThenSendsTheBareUrl)
{
    const ChatShareSendResult result = sendNow();
    EXPECT_EQ(result, ChatShareSendResult({ChatShareSendState::sent, QStringLiteral("已发送")}));
    // The full list is compared, so the order counts and an extra step, such as asking about read
    // receipts, would fail the test.
    EXPECT_EQ(script.calls,
              QStringList({QStringLiteral("connect"), QStringLiteral("canSendTo:im_maple"),
                           QStringLiteral("send:c2c:im_maple:") + kUrl}));
    EXPECT_FALSE(sender->isSending());
}

TEST_F(InAppShareSenderTest, AGroupShareAsksForReadReceiptsAsTheGroupDoes)
{
    // Both answers go through the same sender, and the setting has to reach the client before the
    // message does. Passing on "off" matters as much as "on", so the call is expected in both
    // rounds.
    for (const bool receipts : {true, false}) {
        SCOPED_TRACE(receipts);
        script.calls.clear();
        script.receipts = receipts;
        EXPECT_EQ(sendNow(groupRecipient()).state, ChatShareSendState::sent);
        EXPECT_EQ(
            script.calls,
            QStringList({QStringLiteral("connect"), QStringLiteral("readReceipts:31:@TGS#grp"),
                         QStringLiteral("setReceipts:@TGS#grp:%1").arg(receipts),
                         QStringLiteral("send:group:@TGS#grp:") + kUrl}));
    }
}

TEST_F(InAppShareSenderTest, APeerWhoMayNotReceiveGetsNothing)
{
    script.allowed = false;
    EXPECT_EQ(sendNow(), ChatShareSendResult({ChatShareSendState::failed,
                                              QStringLiteral("当前无法发送，请确认好友关系")}));
    // The search is case-sensitive, so the "canSendTo:" entry that is logged does not match
    // "send:".
    EXPECT_FALSE(script.calls.join(',').contains(QStringLiteral("send:")));
}

TEST_F(InAppShareSenderTest, IncompleteInputIsRefusedBeforeAnyCall)
{
    // Spaces alone count as no target, as the link made of spaces in the last row counts as no
    // link.
    ChatShareRecipient blank = friendRecipient();
    blank.conversation.targetId = QStringLiteral("  ");
    const struct
    {
        const char *name;
        ChatShareRecipient recipient;
        QString url;
    } cases[] = {
        {"group without an active profile", groupRecipient(std::nullopt), kUrl},
        {"group id 0", groupRecipient(0), kUrl},
        {"blank peer", blank, kUrl},
        {"blank link", friendRecipient(), QStringLiteral("   ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendNow(c.recipient, c.url),
                  ChatShareSendResult(
                      {ChatShareSendState::failed, QStringLiteral("分享或聊天信息不完整")}));
    }
    // Checked once after the loop: the list is not cleared in between, so a call made for any of
    // the rows would still be in it.
    EXPECT_TRUE(script.calls.isEmpty());
}

// How the send ends, by whether the message existed when it went wrong.
TEST_F(InAppShareSenderTest, TheOutcomeTellsSentFailedAndNotYetKnownApart)
{
    const QString notSent = QStringLiteral("消息未发送，请检查网络和聊天权限后重试");
    const QString unknown = QStringLiteral("发送结果待确认，请到聊天中查看，避免重复发送");
    const auto api = std::make_exception_ptr(
        ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置")));
    const auto other = std::make_exception_ptr(std::runtime_error("transport"));
    const auto rejected =
        std::make_exception_ptr(ImSendRejectedException(QStringLiteral("内容审核未通过"), 80001));
    // An error before the message exists means failure, and a service error then shows its own
    // text. Once the message exists the same two errors give "unknown", since it may have gone out
    // and a retry could send it twice. A rejection is the exception: it is a definite refusal, so
    // it stays a failure even then.
    const struct
    {
        const char *name;
        bool created;
        std::exception_ptr error;
        ImMessageDeliveryState delivery;
        ChatShareSendResult expected;
    } cases[] = {
        {"delivered",
         true,
         nullptr,
         ImMessageDeliveryState::sent,
         {ChatShareSendState::sent, QStringLiteral("已发送")}},
        {"delivery failed",
         true,
         nullptr,
         ImMessageDeliveryState::failed,
         {ChatShareSendState::failed, QStringLiteral("消息未发送，请稍后重试")}},
        {"still sending",
         true,
         nullptr,
         ImMessageDeliveryState::sending,
         {ChatShareSendState::unknown, unknown}},
        {"service error before the message",
         false,
         api,
         ImMessageDeliveryState::sent,
         {ChatShareSendState::failed, QStringLiteral("网络连接失败，请检查网络设置")}},
        {"other error before the message",
         false,
         other,
         ImMessageDeliveryState::sent,
         {ChatShareSendState::failed, notSent}},
        {"error after the message existed",
         true,
         other,
         ImMessageDeliveryState::sent,
         {ChatShareSendState::unknown, unknown}},
        {"service error after the message existed",
         true,
         api,
         ImMessageDeliveryState::sent,
         {ChatShareSendState::unknown, unknown}},
        {"rejected after the message existed",
         true,
         rejected,
         ImMessageDeliveryState::sent,
         {ChatShareSendState::failed, notSent}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The script is shared by the whole loop, so each row sets all three values; one left out
        // would keep the previous row's setting.
        script.created = c.created;
        script.sendError = c.error;
        script.delivery = c.delivery;
        EXPECT_EQ(sendNow(), c.expected);
        EXPECT_FALSE(sender->isSending());
    }
}

TEST_F(InAppShareSenderTest, ASendPastTwentySecondsIsNotYetKnownNeverFailed)
{
    // Connecting and checking the peer take 1ms each, so the send begins at 2ms and its limit
    // falls at 20,002ms. The first advance stops at 20,001ms, with the send still open, and one
    // more millisecond ends it. The scripted answer would come at 25,002ms, too late to count.
    script.sendDelay = 25s;
    TaskProbe<ChatShareSendResult> probe = start();
    advanceClock(*clock, 2ms + 19999ms);
    EXPECT_FALSE(probe.done());
    advanceClock(*clock, 1ms);
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value().state, ChatShareSendState::unknown);
    EXPECT_EQ(probe.value().message,
              QStringLiteral("发送结果待确认，请到聊天中查看，避免重复发送"));
    // The late answer changes nothing and frees nothing twice.
    advanceClock(*clock, 10s);
    // The clock now stands at 30,002ms, so the scripted answer has come in after the result was
    // given.
    EXPECT_FALSE(sender->isSending());
}

TEST_F(InAppShareSenderTest, AConnectionThatCannotBeMadeFailsEvenWhenItTimedOut)
{
    // The connection's own time-out is not the send's: nothing was sent.
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(ImWaitTimeout("IM login")),
        std::make_exception_ptr(ImClientException(QStringLiteral("聊天服务连接失败"))),
    };
    for (const std::exception_ptr &error : errors) {
        // Both kinds of error have to end in the same failure. Treating the first like a time-out
        // of the send would report "unknown" and warn of a duplicate that cannot exist.
        script.connectError = error;
        EXPECT_EQ(sendNow(),
                  ChatShareSendResult({ChatShareSendState::failed,
                                       QStringLiteral("消息未发送，请检查网络和聊天权限后重试")}));
    }
    EXPECT_FALSE(script.calls.join(',').contains(QStringLiteral("send:")));
}

TEST_F(InAppShareSenderTest, OneSendAtATime)
{
    script.sendDelay = 5s;
    TaskProbe<ChatShareSendResult> first = start();
    // After 10ms the first send is past its two 1ms steps and waiting in the five-second delay, so
    // the second one meets a sender that is busy.
    advanceClock(*clock, 10ms);
    ASSERT_TRUE(sender->isSending());
    const ChatShareSendResult second = sendNow(groupRecipient());
    EXPECT_EQ(second, ChatShareSendResult(
                          {ChatShareSendState::failed, QStringLiteral("正在发送，请勿重复操作")}));
    // Nothing here advances the clock for the first send: the minute spent in sendNow() carried it
    // past its end at 5,002ms. It still has to report success, so the refused attempt must not
    // disturb it.
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.value().state, ChatShareSendState::sent);
    EXPECT_EQ(script.calls.filter(QStringLiteral("send:")).size(), 1);
    // Once it has ended the next one goes.
    script.sendDelay = 0ms;
    EXPECT_EQ(sendNow().state, ChatShareSendState::sent);
}

TEST_F(InAppShareSenderTest, ASessionThatEndsStopsTheSendWhereverItIs)
{
    // The session is already over when the send is asked for, so not even a connection may be
    // opened.
    EXPECT_EQ(
        [&] {
            current = false;
            return sendNow();
        }(),
        ChatShareSendResult(
            {ChatShareSendState::sessionChanged, QStringLiteral("登录状态已变化，请返回重试")}));
    EXPECT_TRUE(script.calls.isEmpty());

    // Here the session ends inside the connect step. The sender has to ask again after that wait,
    // and so stops before canSendTo; the log holds the connection alone.
    current = true;
    script.duringConnect = [this] { current = false; };
    EXPECT_EQ(sendNow().state, ChatShareSendState::sessionChanged);
    EXPECT_EQ(script.calls, QStringList({QStringLiteral("connect")}));
    EXPECT_FALSE(sender->isSending());

    // Ended while the message was on its way: neither sent nor failed.
    current = true;
    // The hook and the log of the previous part are cleared, or the session would end during
    // connect again and this part would not reach the send.
    script.duringConnect = {};
    script.calls.clear();
    script.sendDelay = 3s;
    TaskProbe<ChatShareSendResult> probe = start();
    // At 1s the message is on its way, as the send runs from 2ms to 3,002ms. The flag drops there,
    // and the scripted delivery that follows must not turn the result into "sent".
    advanceClock(*clock, 1s);
    current = false;
    advanceClock(*clock, 5s);
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value().state, ChatShareSendState::sessionChanged);
}

} // namespace
