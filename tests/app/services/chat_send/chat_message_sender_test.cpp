/*
 * Tests the steps a chat takes around sending a text: checking the peer or group, connecting,
 * sending and announcing. The fixture's sender() is given scripted operations that write to a
 * shared journal and then allow, deny or throw, so the tests can check both the result and which
 * steps were asked. These scripted steps never wait, which is why the probes are finished right
 * after they are built. The last test takes the sender from the provider container instead and
 * follows an announcement to the stream of sent messages.
 */
#include "app/core/errors/api_exception.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/chat_send/chat_message_sender.h"
#include "app/session/session_store.h"
#include "app/stores/share/in_app_share_sent_messages.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// How a scripted step ends.
enum class Mode { allow, deny, fail };

// What the steps were asked, in order, as "step" or "step:detail".
struct Journal
{
    QStringList events;
};

// The event is written before the mode is looked at, so a step that fails still appears in the
// journal as asked. The exception is kept in the task and reaches whoever awaits it.
QCoro::Task<bool> answer(Journal *journal, QString event, Mode mode)
{
    journal->events.append(event);
    if (mode == Mode::fail)
        throw ApiException(ApiExceptionType::connection,
                           QStringLiteral("网络连接失败，请检查网络设置"));
    co_return mode == Mode::allow;
}

// Offline, the attempt is journaled first and then fails as transient, without an error code.
QCoro::Task<> connect(Journal *journal, bool online)
{
    journal->events.append(QStringLiteral("connect"));
    if (!online)
        throw ImClientException(QStringLiteral("聊天服务未连接"), std::nullopt,
                                ImFailureKind::transient);
    co_return;
}

// Reports the provider id through onUpdate before the finished message is returned, so a caller
// hears of m1 while the send is still running. An empty callback is skipped.
QCoro::Task<ImMessagePtr> deliver(Journal *journal, QString text,
                                  ImChatClient::UpdateCallback onUpdate)
{
    journal->events.append(QStringLiteral("sendText:") + text);
    ImMediaSendUpdate update;
    update.providerMessageId = QStringLiteral("m1");
    if (onUpdate)
        onUpdate(update);
    ImMessage sent;
    sent.providerMessageId = QStringLiteral("m1");
    sent.text = text;
    sent.mine = true;
    sent.delivery = ImMessageDeliveryState::sent;
    co_return makeImMessage(std::move(sent));
}

// The same message each time apart from its delivery state, so a difference in the outcome can
// only come from that state.
ImMessagePtr messageIn(ImMessageDeliveryState state)
{
    ImMessage message;
    message.providerMessageId = QStringLiteral("m1");
    message.conversationKey = {ImConversationKind::c2c, QStringLiteral("im_maple")};
    message.kind = ImMessageKind::text;
    message.text = QStringLiteral("你好");
    message.mine = true;
    message.delivery = state;
    return makeImMessage(std::move(message));
}

class ChatMessageSenderTest : public ::testing::Test
{
protected:
    // The operations reach the journal and the modes through the fixture, so the fixture has to
    // outlive the senders and the tasks it starts.
    Journal journal;
    Mode c2cMode = Mode::allow;
    Mode groupMode = Mode::allow;
    bool online = true;
    QList<ImMessagePtr> announced;

    // Each call builds a new sender, but all of them share this fixture's journal. The modes are
    // read when a step runs, not when the sender is built, so a test may change them at any time
    // before the step.
    std::shared_ptr<ChatMessageSender> sender()
    {
        ChatSendOperations operations;
        operations.ensureConnected = [this] { return connect(&journal, online); };
        operations.canSendTo = [this](QString peer) {
            return answer(&journal, QStringLiteral("canSendTo:") + peer, c2cMode);
        };
        operations.readReceiptsEnabled = [this](qint64 chatGroupId, QString imGroupId) {
            return answer(&journal,
                          QStringLiteral("readReceipts:%1/%2").arg(chatGroupId).arg(imGroupId),
                          groupMode);
        };
        // A plain call and not a coroutine: applying the switch gives nothing to wait for, and it
        // is journaled as "=on" or "=off".
        operations.setGroupReadReceipts = [this](QString imGroupId, bool enabled) {
            journal.events.append(QStringLiteral("setReceipts:") + imGroupId +
                                  (enabled ? QStringLiteral("=on") : QStringLiteral("=off")));
        };
        // The conversation and the options are ignored here, so the tests see only the text and
        // the updates pass through.
        operations.sendText = [this](ImConversationKey, QString text,
                                     ImChatClient::UpdateCallback onUpdate, ImSendOptions) {
            return deliver(&journal, std::move(text), std::move(onUpdate));
        };
        operations.announce = [this](ImMessagePtr message) { announced.append(message); };
        return std::make_shared<ChatMessageSender>(std::move(operations));
    }
};

// A step that throws does not make the check throw. The task ends normally with the outcome failed
// and the exception kept in failure, so a caller can handle all three endings as values.
TEST_F(ChatMessageSenderTest, APrivateChatCheckAnswersAValueForEveryWayItEnds)
{
    const struct
    {
        Mode mode;
        C2cSendCheck::Outcome outcome;
        bool failureKept;
    } cases[] = {
        {Mode::allow, C2cSendCheck::Outcome::allowed, false},
        {Mode::deny, C2cSendCheck::Outcome::notAllowed, false},
        {Mode::fail, C2cSendCheck::Outcome::failed, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        journal.events.clear();
        c2cMode = c.mode;
        // The sender is a temporary that is gone after this statement. That is fine here because
        // the scripted step finishes at once.
        TaskProbe<C2cSendCheck> probe(sender()->checkC2c(QStringLiteral("im_maple")));
        ASSERT_TRUE(probe.done());
        ASSERT_FALSE(probe.failed());
        EXPECT_EQ(probe.value().outcome, c.outcome);
        EXPECT_EQ(probe.value().allowed(), c.outcome == C2cSendCheck::Outcome::allowed);
        EXPECT_EQ(bool(probe.value().failure), c.failureKept);
        EXPECT_EQ(journal.events, QStringList{QStringLiteral("canSendTo:im_maple")});
    }
}

// A missing id, 0 and -3 all count as incomplete. The empty journal shows that the check answers
// before the receipt switch is requested. The static isGroupEntryComplete() gives callers the same
// answer without a sender.
TEST_F(ChatMessageSenderTest, AGroupEnteredWithoutItsChatGroupIdIsRefusedBeforeAnythingIsAsked)
{
    for (const std::optional<qint64> id :
         {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(-3)}) {
        TaskProbe<GroupSendCheck> probe(sender()->checkGroup(id, QStringLiteral("@TGS#book")));
        ASSERT_TRUE(probe.done());
        EXPECT_EQ(probe.value().outcome, GroupSendCheck::Outcome::incomplete);
        EXPECT_FALSE(ChatMessageSender::isGroupEntryComplete(id));
    }
    EXPECT_TRUE(journal.events.isEmpty());
}

// For a group, Mode::deny means that receipts are switched off, not that sending is refused: the
// check is still ready. Only the thrown error turns the outcome into failed.
TEST_F(ChatMessageSenderTest, AGroupCheckCarriesTheGroupsReceiptSwitchOrItsFailure)
{
    groupMode = Mode::deny;
    TaskProbe<GroupSendCheck> off(sender()->checkGroup(31, QStringLiteral("@TGS#book")));
    ASSERT_TRUE(off.done());
    EXPECT_TRUE(off.value().ready());
    EXPECT_FALSE(off.value().readReceipts);

    groupMode = Mode::fail;
    TaskProbe<GroupSendCheck> failed(sender()->checkGroup(31, QStringLiteral("@TGS#book")));
    ASSERT_TRUE(failed.done());
    ASSERT_FALSE(failed.failed());
    EXPECT_EQ(failed.value().outcome, GroupSendCheck::Outcome::failed);
    ASSERT_TRUE(failed.value().failure);
    // The failure is stored as an exception pointer, so it has to be thrown again to see its type.
    EXPECT_THROW(std::rethrow_exception(failed.value().failure), ApiException);

    // Reading the switch does not apply it: the caller decides whether the
    // chat is still there to send to.
    EXPECT_EQ(journal.events, (QStringList{QStringLiteral("readReceipts:31/@TGS#book"),
                                           QStringLiteral("readReceipts:31/@TGS#book")}));
    sender()->applyGroupReadReceipts(QStringLiteral("@TGS#book"), false);
    EXPECT_EQ(journal.events.last(), QStringLiteral("setReceipts:@TGS#book=off"));
}

// Unlike the two checks, the connection step lets its exception through to the caller, who can
// tell from its kind that it is transient.
TEST_F(ChatMessageSenderTest, OfflineTheConnectionStepFailsAsTransientAndNothingIsSent)
{
    online = false;
    TaskProbe<void> probe(sender()->ensureConnected());
    ASSERT_TRUE(probe.failed());
    // value() throws the task's exception again. ADD_FAILURE covers the case where it returns
    // normally, which would otherwise pass unnoticed.
    try {
        probe.value();
        ADD_FAILURE() << "an offline connection step ended well";
    } catch (const ImClientException &e) {
        EXPECT_EQ(e.kind(), ImFailureKind::transient);
    }
    EXPECT_EQ(journal.events, QStringList{QStringLiteral("connect")});
}

TEST_F(ChatMessageSenderTest, ATextGoesOutWithItsUpdatesAndOnlyADeliveredMessageIsAnnounced)
{
    QStringList updates;
    ImChatClient::UpdateCallback onUpdate = [&updates](const ImMediaSendUpdate &update) {
        updates.append(update.providerMessageId.value_or(QString()));
    };
    TaskProbe<ImMessagePtr> probe(
        sender()->sendText({ImConversationKind::c2c, QStringLiteral("im_maple")},
                           QStringLiteral("你好"), std::move(onUpdate), ImSendOptions{}));
    ASSERT_TRUE(probe.done());
    EXPECT_EQ(probe.value()->text, QStringLiteral("你好"));
    EXPECT_EQ(updates, QStringList{QStringLiteral("m1")});
    // Sending alone announces nothing: the caller decides where it shows.
    EXPECT_TRUE(announced.isEmpty());

    // Of these four states and the null message below, only sent gets through, so five calls leave
    // one announcement.
    for (const ImMessageDeliveryState state :
         {ImMessageDeliveryState::sending, ImMessageDeliveryState::failed,
          ImMessageDeliveryState::unknown, ImMessageDeliveryState::sent}) {
        sender()->announceDelivered(messageIn(state));
    }
    sender()->announceDelivered(nullptr);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0]->delivery, ImMessageDeliveryState::sent);
}

// Within one session the provider hands out the same sender. Clearing the store makes the next
// read build another.
TEST(ChatMessageSenderProviderTest, AnAnnouncementReachesTheOpenChatsOnlyWhileItsSessionHolds)
{
    ImTestWorld world;
    QList<ImMessagePtr> shown;
    const StreamSubscription listening =
        world.container()
            .read(inAppShareSentMessagesProvider)
            ->messages()
            .listen([&shown](const ImMessagePtr &message) { shown.append(message); });

    const std::shared_ptr<ChatMessageSender> first =
        world.container().read(chatMessageSenderProvider);
    EXPECT_EQ(world.container().read(chatMessageSenderProvider), first);
    first->announceDelivered(messageIn(ImMessageDeliveryState::sent));
    EXPECT_EQ(shown.size(), 1);

    world.store().clear();
    EXPECT_NE(world.container().read(chatMessageSenderProvider), first);
    // The old sender is still held and can be called, but its session is over: the message is
    // dropped and the count stays at 1.
    first->announceDelivered(messageIn(ImMessageDeliveryState::sent));
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
