#include "im_sim_fixture.h"
#include "imsdk/model/model_keys.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class HistoryTest : public ImSimTest
{
protected:
    void SetUp() override
    {
        alice = loggedIn(QStringLiteral("alice"));
        bob = loggedIn(QStringLiteral("bob"));
    }

    // Alice sends "m1".."m<n>" to Bob, one second apart; their ids in order.
    QStringList exchange(int n)
    {
        QStringList ids;
        for (int i = 1; i <= n; ++i) {
            ids << *sendText(*alice, QStringLiteral("bob"), QStringLiteral("m%1").arg(i)).msgID();
            advance(1s);
        }
        return ids;
    }

    static QStringList texts(const QList<V2TimMessage> &messages)
    {
        QStringList out;
        for (const auto &m : messages)
            out << (m.textElem() ? m.textElem()->text().value_or(QString()) : QStringLiteral("-"));
        return out;
    }

    V2TimHistoryMessageParams withAlice(int count, std::optional<int> type = std::nullopt)
    {
        V2TimHistoryMessageParams params;
        params.count = count;
        params.userID = QStringLiteral("alice");
        params.getType = type;
        return params;
    }

    std::unique_ptr<Device> alice;
    std::unique_ptr<Device> bob;
};

TEST_F(HistoryTest, LocalHistoryPagesNewestFirstFromAnAnchor)
{
    exchange(5);
    settle();
    auto params = withAlice(2);
    const auto page1 = history(*bob, params);
    EXPECT_EQ(texts(page1), QStringList({"m5", "m4"}));
    params.lastMsg = page1.last();
    const auto page2 = history(*bob, params);
    EXPECT_EQ(texts(page2), QStringList({"m3", "m2"}));
    params.lastMsg.reset();
    params.lastMsgID = *page2.last().msgID();
    EXPECT_EQ(texts(history(*bob, params)), QStringList({"m1"}));

    // Counts are at most 100; none is an error; an unknown anchor is an error.
    params.lastMsgID.clear();
    params.count = 500;
    EXPECT_EQ(history(*bob, params).size(), 5);
    params.count = 0;
    EXPECT_EQ(await(bob->messages().getHistoryMessageList(params)).code, ERR_INVALID_PARAMETERS);
    params.count = 5;
    params.lastMsgID = QStringLiteral("unknownmessage");
    EXPECT_EQ(await(bob->messages().getHistoryMessageList(params)).code, ERR_MESSAGE_NOT_FOUND);
}

TEST_F(HistoryTest, ALocalDeletionHidesTheMessageOnThisDeviceOnly)
{
    const QStringList ids = exchange(4);
    settle();
    const auto all = history(*bob, withAlice(10));
    const V2TimMessage m3 = all[1];
    ASSERT_EQ(m3.textElem()->text(), QStringLiteral("m3"));
    ASSERT_EQ(await(bob->messages().deleteMessageFromLocalStorage(m3)).code, 0);
    EXPECT_EQ(await(bob->messages().deleteMessageFromLocalStorage(m3)).code, ERR_MESSAGE_NOT_FOUND);

    EXPECT_EQ(texts(history(*bob, withAlice(10))), QStringList({"m4", "m2", "m1"}));
    // The service and the other side still have it.
    EXPECT_EQ(texts(history(*bob, withAlice(10, V2TIM_GET_CLOUD_OLDER_MSG))),
              QStringList({"m4", "m3", "m2", "m1"}));
    V2TimHistoryMessageParams aliceSide;
    aliceSide.count = 10;
    aliceSide.userID = QStringLiteral("bob");
    EXPECT_EQ(history(*alice, aliceSide).size(), 4);
    // A cloud read does not bring it back here, and it still anchors a page.
    EXPECT_EQ(texts(history(*bob, withAlice(10))), QStringList({"m4", "m2", "m1"}));
    auto anchored = withAlice(10);
    anchored.lastMsgID = ids[2];
    EXPECT_EQ(texts(history(*bob, anchored)), QStringList({"m2", "m1"}));
}

// The default read pages the whole history: what the device holds first
// (its first sync), then the service, whose pages the device keeps.
TEST_F(HistoryTest, ANewDeviceReadsWhatItHoldsThenTheRestFromTheService)
{
    exchange(25);
    auto tablet = loggedIn(QStringLiteral("bob"), QStringLiteral("tablet"));
    settle();
    EXPECT_EQ(tablet->heard->count(QStringLiteral("message:")), 0); // a first sync is not news
    const int before = service.requestsOf(QStringLiteral("getHistoryMessageList"));
    const auto fromService = [&] {
        return service.requestsOf(QStringLiteral("getHistoryMessageList")) - before;
    };

    auto params = withAlice(10);
    QStringList read;
    for (int page = 0; page < 3; ++page) {
        const auto messages = history(*tablet, params);
        ASSERT_FALSE(messages.isEmpty()) << page;
        read += texts(messages);
        params.lastMsgID = *messages.last().msgID();
        EXPECT_EQ(fromService(), page < 2 ? 0 : 1) << "the first sync holds the newest 20";
    }
    QStringList all;
    for (int i = 25; i >= 1; --i)
        all << QStringLiteral("m%1").arg(i);
    EXPECT_EQ(read, all) << "no message missing or repeated where the service takes over";

    // What the service gave is on the device now, down to the first message.
    EXPECT_EQ(texts(history(*tablet, withAlice(100))), all);
    EXPECT_EQ(fromService(), 1);
    // An explicit read of the service still asks it.
    auto older = withAlice(100, V2TIM_GET_CLOUD_OLDER_MSG);
    older.lastMsgID = params.lastMsgID; // the first message
    EXPECT_TRUE(history(*tablet, older).isEmpty());
    EXPECT_EQ(fromService(), 2);
}

// A message fetched alone (a pinned one, by its sequence) is no place the
// device's history reaches down to: paging on still lists the ones between.
TEST_F(HistoryTest, AMessageFetchedAloneLeavesNoGapInTheDevicesHistory)
{
    const QString group =
        script.createGroup(QStringLiteral("alice"), QStringLiteral("g1"), {QStringLiteral("bob")});
    QList<qint64> seqs;
    for (int i = 1; i <= 30; ++i)
        seqs << *sendGroupText(*alice, group, QStringLiteral("g%1").arg(i)).seq();
    auto tablet = loggedIn(QStringLiteral("bob"), QStringLiteral("tablet"));
    settle();
    V2TimHistoryMessageParams pinned;
    pinned.count = 1;
    pinned.groupID = group;
    pinned.getType = V2TIM_GET_CLOUD_OLDER_MSG;
    pinned.messageSeqList = {seqs[1]};
    ASSERT_EQ(texts(history(*tablet, pinned)), QStringList({"g2"}));

    V2TimHistoryMessageParams page;
    page.count = 100;
    page.groupID = group;
    QStringList read = texts(history(*tablet, page));
    read.removeAll(QStringLiteral("-")); // the group's notices
    QStringList all;
    for (int i = 30; i >= 1; --i)
        all << QStringLiteral("g%1").arg(i);
    EXPECT_EQ(read, all);
}

TEST_F(HistoryTest, ADeviceThatComesBackHearsWhatHappenedWhileItWasAway)
{
    const QStringList before = exchange(2);
    settle();
    ASSERT_EQ(await(bob->sdk->logout()).code, 0);
    bob->heard->events.clear();
    const QStringList missed = exchange(2);
    script.peerRecall(before[0]);
    settle();
    EXPECT_TRUE(bob->heard->events.isEmpty());

    ASSERT_EQ(await(bob->sdk->login(QStringLiteral("bob"), sig("bob"))).code, 0);
    // The news comes after the login's answer.
    EXPECT_TRUE(bob->heard->events.isEmpty());
    settle();
    EXPECT_EQ(bob->heard->events, QStringList({QStringLiteral("message:") + missed[0],
                                               QStringLiteral("message:") + missed[1],
                                               QStringLiteral("revoked:") + before[0]}));
    EXPECT_EQ(texts(history(*bob, withAlice(10))).size(), 4);
}

TEST_F(HistoryTest, GroupMessagesByServiceSequenceAndOnlySinceJoining)
{
    const QString group =
        script.createGroup(QStringLiteral("alice"), QStringLiteral("g1"), {QStringLiteral("bob")});
    QList<qint64> seqs;
    for (int i = 1; i <= 4; ++i)
        seqs << *sendGroupText(*alice, group, QStringLiteral("g%1").arg(i)).seq();
    EXPECT_EQ(seqs[1], seqs[0] + 1);
    V2TimHistoryMessageParams params;
    params.count = 2;
    params.groupID = group;
    params.getType = V2TIM_GET_CLOUD_OLDER_MSG;
    params.messageSeqList = {seqs[0], seqs[2], 999};
    EXPECT_EQ(texts(history(*bob, params)), QStringList({"g3", "g1"}));

    script.addMembers(group, QStringLiteral("alice"), {QStringLiteral("carol")});
    auto carol = loggedIn(QStringLiteral("carol"));
    sendGroupText(*alice, group, QStringLiteral("welcome"));
    V2TimHistoryMessageParams carols;
    carols.count = 100;
    carols.groupID = group;
    carols.getType = V2TIM_GET_CLOUD_OLDER_MSG;
    const auto seen = history(*carol, carols);
    ASSERT_EQ(seen.size(), 2); // the invitation notice and what came after
    EXPECT_EQ(seen[0].textElem()->text(), QStringLiteral("welcome"));
    EXPECT_EQ(seen[1].groupTipsElem()->type(), V2TIM_GROUP_TIPS_TYPE_INVITE);
    // Outsiders cannot read a group.
    auto bobParams = carols;
    bobParams.groupID = QStringLiteral("g404");
    EXPECT_EQ(await(bob->messages().getHistoryMessageList(bobParams)).code,
              ERR_SVR_GROUP_NOT_FOUND);
}

TEST_F(HistoryTest, ALocalPageContinuesFromAMessageRebuiltFromItsBareJsonForm)
{
    exchange(5);
    settle();
    const auto page = history(*bob, withAlice(2));
    // What a clean-up cursor keeps of the oldest message of the page.
    const Json full = page.last().toJson();
    Json cursor = Json::object();
    for (const char *key : {"message_conv_type", "message_conv_id", "message_msg_id",
                            "message_sender", "message_sender_tiny_id", "message_receiver_tiny_id",
                            "message_client_time", "message_server_time", "message_is_from_self",
                            "message_platform", "message_status", "message_seq", "message_rand"}) {
        ASSERT_TRUE(full.contains(key)) << key;
        cursor[key] = full[key];
    }
    cursor["message_risk_type_identified"] = 0;
    auto params = withAlice(100, V2TIM_GET_LOCAL_OLDER_MSG);
    params.lastMsg = V2TimMessage::fromJson(cursor);
    EXPECT_EQ(params.lastMsg->userID(), QStringLiteral("alice"));
    EXPECT_EQ(texts(history(*bob, params)), QStringList({"m3", "m2", "m1"}));

    // Deleting the local page as a clean-up does leaves the device's history empty.
    for (const auto &m : history(*bob, withAlice(100)))
        ASSERT_EQ(await(bob->messages().deleteMessageFromLocalStorage(m)).code, 0);
    EXPECT_TRUE(history(*bob, withAlice(100)).isEmpty());
}

} // namespace
