/*
 * Tests the script that steers the simulated service, since other tests depend on it. It can make
 * the next call of a named method fail, throw, hang, wait or answer with altered data. It also
 * keeps a log of calls and acts for users who have no device of their own. A hook is set before
 * the call it is meant for, and time moves only as far as the tests advance it.
 */
#include "im_sim_fixture.h"
#include "imsdk/model/model_keys.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class SimScriptTest : public ImSimTest
{
};

TEST_F(SimScriptTest, FailThrowHangAndDelayShapeTheNextCallOnly)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    auto &conversations = alice->conversations();

    // The hook is used up by one call: the first answers 6012, the same call right after it
    // answers 0.
    script.failNext(QStringLiteral("getConversationList"), 6012, QStringLiteral("timeout"));
    EXPECT_EQ(await(conversations.getConversationList(QStringLiteral("0"))).code, 6012);
    EXPECT_EQ(await(conversations.getConversationList(QStringLiteral("0"))).code, 0);

    script.throwNext(QStringLiteral("createGroup"), QStringLiteral("native crash"));
    V2TimCreateGroupParams params;
    params.groupType = QStringLiteral("Work");
    params.groupName = QStringLiteral("g");
    // A scripted throw comes out of the await as an exception, not as an answer with a code.
    EXPECT_THROW(await(alice->sdk->getGroupManager().createGroup(params)), ImSimScriptedError);

    script.hangNext(QStringLiteral("logout"));
    // The probe holds the call without waiting for it, so the test can go on while the logout
    // hangs. Even an hour of virtual time does not finish it.
    TaskProbe<V2TimCallback> hung(alice->sdk->logout());
    advance(1h);
    EXPECT_FALSE(hung.done());
    EXPECT_TRUE(service.isLoggedIn(QStringLiteral("alice"))); // it never reached the service

    script.delayNext(QStringLiteral("getLoginStatus"), 3s);
    TaskProbe<V2TimValueCallback<int>> delayed(alice->sdk->getLoginStatus());
    // Tests both sides of the 3 second delay: at 2999 ms the call is still open, one millisecond
    // later it is done.
    advance(2999ms);
    EXPECT_FALSE(delayed.done());
    advance(1ms);
    EXPECT_TRUE(delayed.done());
    // Still logged in, because the logout made earlier is hanging.
    EXPECT_EQ(delayed.value().data, V2TIM_STATUS_LOGINED);

    script.releaseHung(); // the hung call goes on as if the device woke up
    settle();
    ASSERT_TRUE(hung.done());
    EXPECT_EQ(hung.value().code, 0);
    EXPECT_FALSE(service.isLoggedIn(QStringLiteral("alice")));
}

TEST_F(SimScriptTest, HooksCanBeLimitedToOneUsersDevice)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    auto bob = loggedIn(QStringLiteral("bob"));
    // Alice sends first and gets through, so her call neither meets nor uses up the hook meant for
    // bob. His send then takes it, and no hook is left pending.
    script.failNext(QStringLiteral("sendMessage"), ERR_SVR_C2C_PEER_INVALID, {},
                    QStringLiteral("bob"));
    sendText(*alice, QStringLiteral("bob"), QStringLiteral("fine"));
    const auto created = await(bob->messages().createTextMessage(QStringLiteral("refused")));
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.receiver = QStringLiteral("alice");
    EXPECT_EQ(await(bob->messages().sendMessage(params)).code, ERR_SVR_C2C_PEER_INVALID);
    EXPECT_EQ(script.pendingHooks(), 0);
}

TEST_F(SimScriptTest, OverridesReshapeAnswerData)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    // Only the answer is changed: the id asked for is grp_1, the one reported is GRP_1. This lets
    // a test play a service that returns an id in other letters.
    script.overrideNext(QStringLiteral("createGroup"),
                        [](Json &data) { data["group_id"] = "GRP_1"; });
    V2TimCreateGroupParams params;
    params.groupType = QStringLiteral("Work");
    params.groupName = QStringLiteral("g");
    params.groupID = QStringLiteral("grp_1");
    EXPECT_EQ(await(alice->sdk->getGroupManager().createGroup(params)).data,
              QStringLiteral("GRP_1"));

    // A repeated next sequence, then members that went missing.
    script.overrideNext(QStringLiteral("getConversationList"), [](Json &data) {
        // The same sequence that was asked for comes back with more announced, which would keep a
        // careless paging loop going forever.
        data["next_seq"] = "0";
        data["is_finished"] = false;
    });
    const auto repeated = await(alice->conversations().getConversationList(QStringLiteral("0")));
    EXPECT_EQ(repeated.data->nextSeq(), QStringLiteral("0"));
    EXPECT_EQ(repeated.data->isFinished(), false);
    script.overrideNext(QStringLiteral("getConversationList"), [](Json &data) {
        // One member is removed and another gets the wrong type. Both must read as absent, not as
        // a default value, while the untouched id is still there.
        for (auto &c : data["conversation_list"]) {
            c.erase("conversation_type");
            c["conversation_unread_count"] = "many";
        }
    });
    const auto trimmed = await(alice->conversations().getConversationList(QStringLiteral("0")));
    // With an empty list the override would have changed nothing, and first() would have no
    // element to read.
    ASSERT_FALSE(trimmed.data->conversationList()->isEmpty());
    EXPECT_FALSE(trimmed.data->conversationList()->first().type());
    EXPECT_FALSE(trimmed.data->conversationList()->first().unreadCount());
    EXPECT_TRUE(trimmed.data->conversationList()->first().conversationID());
}

TEST_F(SimScriptTest, TheCallLogKeepsOrderUsersAndVirtualTimesWithoutSecrets)
{
    auto alice = device();
    // Drops what was logged so far, so the three calls below are the whole log.
    script.clearCalls();
    advance(5s);
    // Taken after the advance, so the login's logged time is compared with the virtual clock at
    // that moment.
    const qint64 start = clock.epochMillis();
    await(alice->sdk->login(QStringLiteral("alice"), sig("alice")));
    advance(300ms);
    await(alice->conversations().getConversationList(QStringLiteral("0")));
    await(alice->sdk->logout());

    EXPECT_EQ(script.calledMethods(), QStringList({"login", "getConversationList", "logout"}));
    const auto &calls = script.calls();
    EXPECT_EQ(calls[0].userId, QStringLiteral("alice"));
    // The signature is replaced in the log, though login was given a real argument.
    EXPECT_EQ(calls[0].params["user_sig"], "[redacted]");
    EXPECT_EQ(calls[0].atEpochMs, start);
    // The difference is exactly the 300 ms advanced, so the awaited login itself took no virtual
    // time.
    EXPECT_EQ(calls[1].atEpochMs - calls[0].atEpochMs, 300);
    EXPECT_EQ(script.callCount(QStringLiteral("sendMessage")), 0);
    EXPECT_EQ(script.calledMethods(QStringLiteral("bob")), QStringList());
}

TEST_F(SimScriptTest, InjectionsArriveAsIfFromThePeer)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    // Bob has no device in this test; the script speaks for him. The returned id is needed for the
    // recall below.
    const QString id = script.injectText(QStringLiteral("bob"), QStringLiteral("alice"),
                                         QStringLiteral("from bob"));
    script.injectCustom(QStringLiteral("bob"), QStringLiteral("alice"), QString(),
                        QStringLiteral(R"({"orvat_custom_version":1})"));
    script.c2cReadReceipt(QStringLiteral("bob"), QStringLiteral("alice"));
    script.peerRecall(id);
    settle();
    // The recalled text still counts as received: the recall arrives as a separate event and takes
    // nothing out of this list.
    ASSERT_EQ(alice->heard->received.size(), 2);
    EXPECT_EQ(alice->heard->received[0].textElem()->text(), QStringLiteral("from bob"));
    EXPECT_EQ(alice->heard->received[1].customElem()->data(),
              QStringLiteral(R"({"orvat_custom_version":1})"));
    EXPECT_EQ(alice->heard->revoked, QStringList({id}));
    // An unknown receiver throws in the test itself, so a misspelt name can't pass as a message
    // that never arrived.
    EXPECT_THROW(
        script.injectText(QStringLiteral("bob"), QStringLiteral("nobody"), QStringLiteral("x")),
        std::runtime_error);
    // An at-mention of everybody counts as one for each member.
    const QString group =
        script.createGroup(QStringLiteral("bob"), QStringLiteral("g1"), {QStringLiteral("alice")});
    // Alice is mentioned twice, by the tag for everybody and by name. The two are merged into one
    // entry whose type says both.
    script.injectGroupText(QStringLiteral("bob"), group, QStringLiteral("@all"),
                           {V2TIM_AT_ALL_TAG, QStringLiteral("alice")});
    settle();
    const auto atInfos = conversation(*alice, QStringLiteral("group_g1"))
                             .groupAtInfoList()
                             .value_or(QList<V2TimGroupAtInfo>());
    ASSERT_EQ(atInfos.size(), 1);
    EXPECT_EQ(atInfos.first().atType(), V2TIM_AT_ALL_AT_ME);
}

} // namespace
