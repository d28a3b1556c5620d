/*
 * Covers text messaging between devices: sending, refusals, read receipts, recall, the
 * conversation list, receive options, profiles and listeners that throw. The tests act through one
 * device's SDK calls and check three places: the awaited answer, the events recorded by the other
 * device, and what history or the service holds afterwards. Answers are ready when await returns,
 * while events for listeners are checked after settle(). Time is moved by hand with advance(), so
 * receipt times, recall limits and list order can be checked exactly.
 */
#include "im_sim_fixture.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class MessagingTest : public ImSimTest
{
protected:
    void SetUp() override
    {
        // Both are logged in before each test. Carol gets a device only in the tests that need her
        // to act or be present.
        alice = loggedIn(QStringLiteral("alice"));
        bob = loggedIn(QStringLiteral("bob"));
    }

    std::unique_ptr<Device> alice;
    std::unique_ptr<Device> bob;
};

TEST_F(MessagingTest, APrivateTextReachesThePeerWithIdsSequenceAndTime)
{
    // The blanks around the text are deliberate: the sent message must still read " hi ", so
    // nothing on the way may trim it.
    const auto created = await(alice->messages().createTextMessage(QStringLiteral(" hi ")));
    ASSERT_EQ(created.code, 0);
    const V2TimMessage draft = *created.data->messageInfo();
    // Two ids are in play. This one exists from creation and stays the same after sending; msgID
    // is the one both sides share and is told through onMsgID.
    EXPECT_EQ(created.data->id(), draft.id());
    EXPECT_EQ(draft.status(), V2TIM_MSG_STATUS_SENDING);

    QStringList assigned;
    V2TimSendMessageParams params;
    params.message = draft;
    params.receiver = QStringLiteral("bob");
    params.cloudCustomData = QStringLiteral(R"({"im_meta_version":1})");
    OfflinePushInfo push;
    push.title = QStringLiteral("Sorv");
    push.desc = QStringLiteral("你收到一条新消息");
    push.ext = QStringLiteral(R"({"v":2})");
    params.offlinePushInfo = push;
    // Captures a local by reference, which holds because the send is awaited before this scope
    // ends. The check below expects exactly one call, with the id that the answer carries.
    params.onMsgID = [&](const QString &id) { assigned << id; };
    const auto sent = await(alice->messages().sendMessage(params));
    ASSERT_EQ(sent.code, 0) << sent.desc.toStdString();
    const V2TimMessage mine = *sent.data;
    EXPECT_EQ(assigned, QStringList({*mine.msgID()}));
    EXPECT_EQ(mine.id(), draft.id());
    EXPECT_EQ(mine.status(), V2TIM_MSG_STATUS_SEND_SUCC);
    // Sequence numbers belong to the chat and not to a sender: alice's message is 1 on both sides,
    // and bob's reply at the end of this test gets 2.
    EXPECT_EQ(mine.seq(), 1);
    EXPECT_EQ(mine.random(), draft.random());
    // The clock counts milliseconds and messages carry whole seconds, so 1500 ms would give 1.
    EXPECT_EQ(mine.timestamp(), clock.epochMillis() / 1000);
    EXPECT_EQ(mine.isSelf(), true);
    // userID names the other side of the chat, so it differs per copy: bob in alice's message,
    // alice in the one bob receives.
    EXPECT_EQ(mine.userID(), QStringLiteral("bob"));
    EXPECT_EQ(mine.isPeerRead(), false);
    EXPECT_EQ(mine.textElem()->text(), QStringLiteral(" hi "));
    EXPECT_EQ(mine.cloudCustomData(), QStringLiteral(R"({"im_meta_version":1})"));

    settle();
    ASSERT_EQ(bob->heard->received.size(), 1);
    const V2TimMessage theirs = bob->heard->received.first();
    EXPECT_EQ(theirs.msgID(), mine.msgID());
    EXPECT_EQ(theirs.sender(), QStringLiteral("alice"));
    EXPECT_EQ(theirs.userID(), QStringLiteral("alice"));
    EXPECT_EQ(theirs.isSelf(), false);
    // Name and picture of the sender come along with the message, so bob needs no separate profile
    // query.
    EXPECT_EQ(theirs.nickName(), QStringLiteral("Alice"));
    EXPECT_EQ(theirs.faceUrl(), QStringLiteral("https://img.example/alice.png"));
    EXPECT_EQ(theirs.seq(), 1);
    EXPECT_FALSE(theirs.id()); // the creation id is the sender's device's own
    // The message is told before the conversation it changed.
    const auto messageAt =
        bob->heard->events.indexOf(QStringLiteral("message:%1").arg(*mine.msgID()));
    const auto conversationAt =
        bob->heard->events.indexOf(QStringLiteral("newConversation:c2c_alice"));
    // indexOf gives -1 for an event that never came. Without this check a missing message event
    // would still pass the order check below, since 0 is greater than -1.
    EXPECT_GE(messageAt, 0);
    EXPECT_GT(conversationAt, messageAt);
    // The sending device is not told of its own message, only of its conversation.
    EXPECT_EQ(alice->heard->count(QStringLiteral("message:")), 0);
    EXPECT_EQ(alice->heard->count(QStringLiteral("newConversation:c2c_bob")), 1);

    // Push details are not part of what bob's listener is checked for, so they are read from the
    // service's own record, which is JSON with its own key names.
    const auto stored = service.storedMessage(*mine.msgID());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["offline_push_info"]["title"], "Sorv");
    EXPECT_EQ((*stored)["offline_push_info"]["ext"], R"({"v":2})");

    const V2TimMessage second = sendText(*bob, QStringLiteral("alice"), QStringLiteral("yo"));
    EXPECT_EQ(second.seq(), 2);
}

TEST_F(MessagingTest, SendsThatTheServiceRefusesAnswerItsCode)
{
    // One row sets a target and a text and names the code the send must answer. An empty receiver
    // or group means that target is not used.
    struct Case
    {
        const char *name;
        QString receiver;
        QString group;
        QString text;
        int code;
        bool refusedByService; // the answer then carries the failed message
    };
    // Creation yields a draft even for the empty and the overlong text; the refusal comes with the
    // send. The last row sets both targets and is turned down without a message in the answer. The
    // group g1 does not exist yet at this point, so its code comes from the double target and not
    // from membership.
    const Case cases[] = {
        {"unknown peer", QStringLiteral("nobody"), QString(), QStringLiteral("x"),
         ERR_SVR_C2C_PEER_INVALID, true},
        {"no such group", QString(), QStringLiteral("g404"), QStringLiteral("x"),
         ERR_SVR_GROUP_NOT_FOUND, true},
        {"empty text", QStringLiteral("bob"), QString(), QString(), ERR_INVALID_PARAMETERS, true},
        {"too long", QStringLiteral("bob"), QString(), QString(13000, QLatin1Char('a')),
         ERR_SVR_MSG_BODY_SIZE_LIMIT, true},
        {"both targets", QStringLiteral("bob"), QStringLiteral("g1"), QStringLiteral("x"),
         ERR_INVALID_PARAMETERS, false},
    };
    for (const auto &c : cases) {
        const auto created = await(alice->messages().createTextMessage(c.text));
        V2TimSendMessageParams params;
        params.message = *created.data->messageInfo();
        params.receiver = c.receiver;
        params.groupID = c.group;
        const auto sent = await(alice->messages().sendMessage(params));
        // The row's name is printed with a failure, because the line number is the same for the
        // whole table.
        EXPECT_EQ(sent.code, c.code) << c.name;
        if (c.refusedByService)
            EXPECT_EQ(sent.data->status(), V2TIM_MSG_STATUS_SEND_FAIL) << c.name;
        else
            EXPECT_FALSE(sent.data) << c.name;
    }
    // Alice is neither owner nor invited. The group exists now, so the answer is that she is no
    // member, as opposed to the not-found code of g404 above.
    script.createGroup(QStringLiteral("carol"), QStringLiteral("g1"), {QStringLiteral("bob")});
    const auto created = await(alice->messages().createTextMessage(QStringLiteral("let me in")));
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.groupID = QStringLiteral("g1");
    EXPECT_EQ(await(alice->messages().sendMessage(params)).code, ERR_SVR_GROUP_NOT_MEMBER);
}

TEST_F(MessagingTest, ReadingAPrivateChatSendsTheSenderAReceiptAndMarksItsMessagesRead)
{
    const V2TimMessage first = sendText(*alice, QStringLiteral("bob"), QStringLiteral("one"));
    sendText(*alice, QStringLiteral("bob"), QStringLiteral("two"));
    settle();
    // "0" asks for the list from its start. Both messages are still unread, hence 2.
    auto list = await(bob->conversations().getConversationList(QStringLiteral("0")));
    ASSERT_EQ(list.data->conversationList()->size(), 1);
    EXPECT_EQ(list.data->conversationList()->first().unreadCount(), 2);

    // Moves the reading away from the sending, so a receipt stamped with the message time instead
    // of the reading time would fail below.
    advance(5s);
    ASSERT_EQ(
        await(bob->conversations().cleanConversationUnreadMessageCount(QStringLiteral("c2c_alice")))
            .code,
        0);
    settle();
    // Clearing the count covers both messages with a single receipt. It names the reader, bob, and
    // the moment of reading.
    ASSERT_EQ(alice->heard->c2cReceipts.size(), 1);
    const auto receipt = alice->heard->c2cReceipts.first();
    EXPECT_EQ(receipt.userID(), QStringLiteral("bob"));
    EXPECT_EQ(receipt.timestamp(), clock.epochMillis() / 1000);
    list = await(bob->conversations().getConversationList(QStringLiteral("0")));
    EXPECT_EQ(list.data->conversationList()->first().unreadCount(), 0);

    V2TimHistoryMessageParams params;
    params.count = 10;
    params.userID = QStringLiteral("bob");
    // The same request is made twice, first with the default type and then for the cloud, because
    // the read mark has to show in both answers.
    const auto local = history(*alice, params);
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local[0].isPeerRead(), true);
    EXPECT_EQ(local[1].isPeerRead(), true);
    params.getType = V2TIM_GET_CLOUD_OLDER_MSG;
    // History runs from newest to oldest, so of two messages index 1 is the one sent first.
    EXPECT_EQ(history(*alice, params)[1].msgID(), first.msgID());
    EXPECT_EQ(history(*alice, params)[1].isPeerRead(), true);

    // Reading again with nothing new sends no second receipt.
    await(bob->conversations().cleanConversationUnreadMessageCount(QStringLiteral("c2c_alice")));
    settle();
    EXPECT_EQ(alice->heard->c2cReceipts.size(), 1);
}

TEST_F(MessagingTest, GroupReceiptsCountReadersAndListThem)
{
    auto carol = loggedIn(QStringLiteral("carol"));
    const QString group = script.createGroup(QStringLiteral("alice"), QStringLiteral("g1"),
                                             {QStringLiteral("bob"), QStringLiteral("carol")});
    // The last argument asks for a read receipt, which the returned message confirms in
    // needReadReceipt.
    const V2TimMessage asked = sendGroupText(*alice, group, QStringLiteral("read me"), true);
    EXPECT_EQ(asked.needReadReceipt(), true);
    settle();

    auto receipts = await(alice->messages().getMessageReadReceipts({*asked.msgID()}));
    ASSERT_EQ(receipts.data->size(), 1);
    // The sender is not counted. Of alice, bob and carol that leaves two possible readers: 0 read
    // and 2 unread now, 1 and 1 once bob has sent his receipt.
    EXPECT_EQ(receipts.data->first().readCount(), 0);
    EXPECT_EQ(receipts.data->first().unreadCount(), 2);

    // In a group the reader sends receipts for message ids, unlike the private chat above, where
    // clearing the unread count is enough.
    ASSERT_EQ(await(bob->messages().sendMessageReadReceipts({*asked.msgID()})).code, 0);
    settle();
    ASSERT_EQ(alice->heard->groupReceipts.size(), 1);
    EXPECT_EQ(alice->heard->groupReceipts.first().groupID(), group);
    EXPECT_EQ(alice->heard->groupReceipts.first().msgID(), asked.msgID());
    EXPECT_EQ(alice->heard->groupReceipts.first().readCount(), 1);
    EXPECT_EQ(alice->heard->groupReceipts.first().unreadCount(), 1);

    const auto read = await(alice->messages().getGroupMessageReadMemberList(
        *asked.msgID(), V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ, 0));
    ASSERT_EQ(read.code, 0);
    ASSERT_EQ(read.data->memberInfoList()->size(), 1);
    EXPECT_EQ(read.data->memberInfoList()->first().userID(), QStringLiteral("bob"));
    EXPECT_EQ(read.data->isFinished(), true);
    // Bob has read the message and alice wrote it, so carol is the one left under this filter.
    const auto unread = await(alice->messages().getGroupMessageReadMemberList(
        *asked.msgID(), V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD, 0, 1));
    EXPECT_EQ(unread.data->memberInfoList()->first().userID(), QStringLiteral("carol"));
    // Only the sender may list who read its message.
    EXPECT_NE(await(bob->messages().getGroupMessageReadMemberList(
                        *asked.msgID(), V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ, 0))
                  .code,
              0);
    // An id that belongs to no message is answered with an error and is not passed over in
    // silence.
    EXPECT_EQ(
        await(bob->messages().sendMessageReadReceipts({QStringLiteral("nosuchmessage1")})).code,
        ERR_MESSAGE_NOT_FOUND);
}

TEST_F(MessagingTest, RecallWorksWithinTheWindowAndIsRefusedAfterIt)
{
    // Both are sent at the same virtual time, so one clock position can test the limit for each of
    // them.
    const V2TimMessage early = sendText(*alice, QStringLiteral("bob"), QStringLiteral("oops"));
    const V2TimMessage late = sendText(*alice, QStringLiteral("bob"), QStringLiteral("fine"));
    settle();
    // Exactly 120 seconds after sending, a recall still works: the limit is inclusive. One second
    // more, further down, is too late.
    advance(120s);
    ASSERT_EQ(await(alice->messages().revokeMessage(early)).code, 0);
    settle();
    EXPECT_EQ(bob->heard->revoked, QStringList({*early.msgID()}));
    EXPECT_EQ(alice->heard->revoked.size(), 0); // the recalling device knows already

    V2TimHistoryMessageParams params;
    params.count = 10;
    params.userID = QStringLiteral("alice");
    const auto bobs = history(*bob, params);
    // The recalled message keeps its place in history with a changed status, so the count stays 2.
    // With the newest first, index 1 is the early one.
    ASSERT_EQ(bobs.size(), 2);
    EXPECT_EQ(bobs[1].status(), V2TIM_MSG_STATUS_LOCAL_REVOKED);
    params.getType = V2TIM_GET_CLOUD_OLDER_MSG;
    const auto cloud = history(*bob, params);
    EXPECT_EQ(cloud[1].status(), V2TIM_MSG_STATUS_LOCAL_REVOKED);
    EXPECT_FALSE(cloud[1].textElem()->text()); // recalled content is not served again

    // Now 121 seconds have passed for both messages. The late one meets the time limit, while the
    // early one answers that it is already recalled, so that reason goes before the limit.
    advance(1s);
    EXPECT_EQ(await(alice->messages().revokeMessage(late)).code, ERR_SVR_C2C_RECALL_TIME_LIMIT);
    EXPECT_EQ(await(alice->messages().revokeMessage(early)).code, ERR_SVR_RECALL_ALREADY_DONE);
    // bobs[0] is alice's later message. Bob did not send it, and this is reported even though its
    // time is also up.
    EXPECT_EQ(await(bob->messages().revokeMessage(bobs[0])).code, ERR_SVR_RECALL_NOT_ALLOWED);

    const QString group =
        script.createGroup(QStringLiteral("alice"), QStringLiteral("g1"), {QStringLiteral("bob")});
    const V2TimMessage inGroup = sendGroupText(*alice, group, QStringLiteral("hey all"));
    // A group message is also refused at 121 seconds, but with a code of its own, so callers have
    // to handle both.
    advance(121s);
    EXPECT_EQ(await(alice->messages().revokeMessage(inGroup)).code,
              ERR_SVR_GROUP_RECALL_TIME_LIMIT);
}

TEST_F(MessagingTest, TheConversationListPagesPinsDeletesAndCountsMentions)
{
    auto carol = loggedIn(QStringLiteral("carol"));
    const QString group =
        script.createGroup(QStringLiteral("bob"), QStringLiteral("g1"), {QStringLiteral("alice")});
    // The list is ordered by latest activity. A second between the steps gives each conversation
    // its own time: group creation first, then bob, carol and the group text.
    advance(1s);
    sendText(*bob, QStringLiteral("alice"), QStringLiteral("1"));
    advance(1s);
    sendText(*carol, QStringLiteral("alice"), QStringLiteral("2"));
    advance(1s);
    script.injectGroupText(QStringLiteral("bob"), group, QStringLiteral("@alice look"),
                           {QStringLiteral("alice")});
    settle();

    // Four conversations in pages of two. The group and carol are the most recent and come first;
    // bob and the system conversation are left for the second page.
    const auto first = await(alice->conversations().getConversationList(QStringLiteral("0"), 2));
    ASSERT_EQ(first.code, 0);
    const auto page = *first.data->conversationList();
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].conversationID(), QStringLiteral("group_g1"));
    // The mention list given to the injected text names alice, and it shows in her conversation as
    // a mention of herself.
    EXPECT_EQ(page[0].groupAtInfoList()->first().atType(), V2TIM_AT_ME);
    EXPECT_EQ(page[0].showName(), QStringLiteral("Group"));
    EXPECT_EQ(page[1].conversationID(), QStringLiteral("c2c_carol"));
    EXPECT_EQ(page[1].showName(), QStringLiteral("Carol"));
    EXPECT_EQ(first.data->isFinished(), false);
    // The next page is asked for with the sequence from the first answer. With all four seen, it
    // reports the end.
    const auto second =
        await(alice->conversations().getConversationList(*first.data->nextSeq(), 2));
    EXPECT_EQ(second.data->isFinished(), true);
    // The system conversation of group reports is listed too.
    QStringList rest;
    // An absent list is taken as empty, so it would fail the comparison below and not be read
    // through an empty optional.
    const auto restPage = second.data->conversationList().value_or(QList<V2TimConversation>());
    for (const auto &c : restPage)
        rest << *c.conversationID();
    EXPECT_EQ(rest, QStringList({"c2c_bob", "@TIM#SYSTEM"}));

    // Bob's chat is older than carol's and the group's, so its move to the front can only come
    // from the pin.
    ASSERT_EQ(await(alice->conversations().pinConversation(QStringLiteral("c2c_bob"), true)).code,
              0);
    const auto pinned = await(alice->conversations().getConversationList(QStringLiteral("0")));
    EXPECT_EQ(pinned.data->conversationList()->first().conversationID(), QStringLiteral("c2c_bob"));
    EXPECT_EQ(pinned.data->conversationList()->first().isPinned(), true);
    EXPECT_EQ(
        await(alice->conversations().pinConversation(QStringLiteral("c2c_nobody"), true)).code,
        ERR_INVALID_PARAMETERS);

    settle();
    // Deletion answers per conversation, so the code is read from the entry and not from the call
    // as a whole.
    const auto deleted =
        await(alice->conversations().deleteConversationList({QStringLiteral("c2c_carol")}));
    ASSERT_EQ(deleted.data->size(), 1);
    EXPECT_EQ(deleted.data->first().resultCode(), 0);
    settle();
    EXPECT_EQ(alice->heard->deletedConversations, QStringList({"c2c_carol"}));
    const auto after = await(alice->conversations().getConversationList(QStringLiteral("0")));
    // Four conversations less carol's makes three. Her next message creates the entry again, and
    // the count returns to four.
    EXPECT_EQ(after.data->conversationList()->size(), 3);
    // A new message brings the conversation back.
    sendText(*carol, QStringLiteral("alice"), QStringLiteral("back"));
    settle();
    EXPECT_EQ(await(alice->conversations().getConversationList(QStringLiteral("0")))
                  .data->conversationList()
                  ->size(),
              4);
}

TEST_F(MessagingTest, ReceiveOptionsAreKeptPerPeer)
{
    ASSERT_EQ(await(alice->messages().setC2CReceiveMessageOpt({QStringLiteral("bob")},
                                                              V2TIM_RECEIVE_NOT_NOTIFY_MESSAGE))
                  .code,
              0);
    // Carol's option was never set, so she stands for the default. Answers come in the order of
    // the ids asked for.
    const auto opts = await(alice->messages().getC2CReceiveMessageOpt(
        {QStringLiteral("bob"), QStringLiteral("carol")}));
    ASSERT_EQ(opts.data->size(), 2);
    EXPECT_EQ(opts.data->at(0).c2CReceiveMessageOpt(), V2TIM_RECEIVE_NOT_NOTIFY_MESSAGE);
    EXPECT_EQ(opts.data->at(1).c2CReceiveMessageOpt(), V2TIM_RECEIVE_MESSAGE);
    // 7 is not an accepted option, and the call is refused.
    EXPECT_EQ(await(alice->messages().setC2CReceiveMessageOpt({QStringLiteral("bob")}, 7)).code,
              ERR_INVALID_PARAMETERS);
}

TEST_F(MessagingTest, ProfilesAreWrittenAndRead)
{
    V2TimUserFullInfo info;
    info.setNickName(QStringLiteral("新名字"));
    info.setFaceUrl(QStringLiteral("https://img.example/new.png"));
    ASSERT_EQ(await(alice->sdk->setSelfInfo(info)).code, 0);
    // No user zed exists. Such an id is left out of the answer, so two ids give one entry, and
    // callers can't match answers to ids by position.
    const auto users =
        await(bob->sdk->getUsersInfo({QStringLiteral("alice"), QStringLiteral("zed")}));
    ASSERT_EQ(users.data->size(), 1);
    EXPECT_EQ(users.data->first().nickName(), QStringLiteral("新名字"));
    EXPECT_EQ(users.data->first().faceUrl(), QStringLiteral("https://img.example/new.png"));
    // Later messages carry the new profile.
    sendText(*alice, QStringLiteral("bob"), QStringLiteral("hi"));
    settle();
    // Looks at the last message, the one sent after the profile was changed.
    EXPECT_EQ(bob->heard->received.last().nickName(), QStringLiteral("新名字"));
}

// Log lines of the SDK while this lives; other lines go on as before.
class SdkLogLines
{
public:
    // The list is set before the handler is installed, so the first line that reaches the handler
    // has somewhere to go. Let only one object live at a time: list and previous handler are
    // static, and a second object would take this class's own handler as the previous one.
    SdkLogLines()
    {
        s_lines = &lines;
        s_previous = qInstallMessageHandler(&SdkLogLines::handle);
    }
    // Undone in the reverse order: the old handler is back before the pointer to the dying list is
    // cleared.
    ~SdkLogLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }

    QStringList lines;

private:
    // Qt takes a plain function as its handler, so this is static and reaches the object through
    // the static pointers. Lines with the SDK prefix are kept and not passed on; the others go to
    // the handler that was there before.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && message.startsWith(QLatin1String("[im.sdk]")))
            s_lines->append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(MessagingTest, AListenerThatThrowsIsLoggedByTypeAndTheOthersStillHear)
{
    auto failing = std::make_shared<V2TimAdvancedMsgListener>();
    // The text of the exception holds a path on purpose. The log may name the exception's type but
    // must not repeat this text.
    failing->onRecvNewMessage = [](const V2TimMessage &) {
        throw std::runtime_error("cannot open /home/alice/Documents/diary.txt");
    };
    ASSERT_EQ(await(bob->messages().addAdvancedMsgListener(failing)).code, 0);

    // Starts after the listener was added, so the single line expected below comes from the send
    // and its delivery.
    SdkLogLines log;
    sendText(*alice, QStringLiteral("bob"), QStringLiteral("在吗"));
    // Delivery reaches the throwing listener. The exception has to be caught on the way, or it
    // would end the test here.
    settle();

    EXPECT_EQ(bob->heard->received.size(), 1) << "the recording listener still heard it";
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        log.lines.first().contains(QLatin1String("listener_failed error=std::runtime_error")))
        << log.lines.first().toStdString();
    EXPECT_FALSE(log.lines.first().contains(QLatin1String("/home/alice")));
}

} // namespace
