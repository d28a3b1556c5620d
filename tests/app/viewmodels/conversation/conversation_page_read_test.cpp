// The open chat reports reading and keeps the read state its labels show:
// one report per burst, none while the page is not on screen, and the
// receipts of the peer and of the group's members.

#include "app/services/chat_read/c2c_read_state.h"
#include "app/services/chat_read/group_read_state.h"
#include "conversation_page_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so the world, its virtual clock and the fake's
// call counts start fresh every time.
class ConversationPageReadTest : public ::testing::Test
{
protected:
    ConversationPageWorld world;

    // Counts the calls the fake has logged under this name since the world was made. It is a
    // running total, so the checks compare it with `afterOpen` instead of resetting it.
    int reads() const { return world.fake->count(QStringLiteral("markConversationRead")); }
};

TEST_F(ConversationPageReadTest, APrivateChatReportsReadingOncePerBurstAndOnlyWhileShown)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    world.advance(150ms);
    drainEvents();
    const int afterOpen = reads();
    EXPECT_EQ(afterOpen, 1);

    // Four messages, m2 to m5, arrive with no clock movement between them. They must share one
    // report, taking the total from 1 to 2.
    for (int i = 2; i < 6; ++i) {
        world.fake->emitEvent(
            ImMessageReceived{chatMessage(world.peer, QStringLiteral("m%1").arg(i), i)});
    }
    drainEvents();
    world.advance(150ms);
    drainEvents();
    EXPECT_EQ(reads(), afterOpen + 1);

    // Covered by another page, a new message is not reported until the page is back.
    page.setRouteCurrent(false);
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m9"), 9)});
    drainEvents();
    // A full second is far longer than the 150 ms that was enough above, so an unchanged total
    // means the report was withheld and not merely late.
    world.advance(1s);
    drainEvents();
    EXPECT_EQ(reads(), afterOpen + 1);
    page.setRouteCurrent(true);
    drainEvents();
    world.advance(150ms);
    drainEvents();
    EXPECT_EQ(reads(), afterOpen + 2);
}

TEST_F(ConversationPageReadTest, ReceiptsReachTheReadStateOfTheirOwnConversationOnly)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1, true)};
    ConversationPageState &peerPage = world.openPeer();
    ASSERT_TRUE(world.settle(peerPage));
    world.fake->emitEvent(ImC2cReadReceipt{QStringLiteral("someone"), minuteOf(5)});
    world.fake->emitEvent(ImC2cReadReceipt{world.peer.targetId, minuteOf(5)});
    // The receipt for 10:03 comes after the one for 10:05 and must not move the read time
    // backwards. The one from "someone" must not count for this peer at all.
    world.fake->emitEvent(ImC2cReadReceipt{world.peer.targetId, minuteOf(3)});
    drainEvents();
    EXPECT_EQ(peerPage.peerReadState().value(), minuteOf(5));

    // The route has to exist before the group page opens, because openGroup() passes chat group id
    // 7 by default.
    world.server.on("GET", QStringLiteral("/api/v1/chat-groups/7"),
                    FakeReply::envelope(groupDetailJson(7, world.group.targetId)));
    world.fake->messages = {chatMessage(world.group, QStringLiteral("g1"), 1, true)};
    ConversationPageState &groupPage = world.openGroup();
    ASSERT_TRUE(world.settle(groupPage));
    world.fake->emitEvent(ImGroupReadReceipt{world.group.targetId, QStringLiteral("g1"), 2, 1});
    // This uses the same message id under another group. If receipts were matched by message id
    // alone, the read count would become 5 instead of staying 2.
    world.fake->emitEvent(ImGroupReadReceipt{QStringLiteral("other"), QStringLiteral("g1"), 5, 0});
    drainEvents();
    const auto receipt = groupPage.groupReadState().receiptFor(QStringLiteral("g1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->readCount, 2);
}

} // namespace
