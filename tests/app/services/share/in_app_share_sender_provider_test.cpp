/*
 * Exercises the in-app share sender as the provider container builds it, rather than with
 * hand-made operations. The fixture replaces the two authorization repositories with fixed
 * answers, starts the IM world and then sends through whatever sender the container hands out. The
 * results are read back from three places: the stream of sent messages, the peers asked about and
 * the calls logged by the fake IM client.
 */
#include "app/api/im/im_repository_providers.h"
#include "app/services/share/in_app_share_sender.h"
#include "app/stores/share/in_app_share_sent_messages.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class OpenC2c final : public C2cSendAuthorizationRepository
{
public:
    QCoro::Task<bool> canSendTo(QString userId) override { return answer(this, userId); }
    QStringList asked;

private:
    // Notes the peer before answering, so a test can check who was asked about as well as how the
    // send ended.
    static QCoro::Task<bool> answer(OpenC2c *self, QString userId)
    {
        self->asked.append(userId);
        co_return true;
    }
};

class ReceiptGroups final : public GroupSendAuthorizationRepository
{
public:
    QCoro::Task<bool> readReceiptsEnabled(qint64, QString) override { return answer(); }

private:
    static QCoro::Task<bool> answer() { co_return false; }
};

ShareLink shareLink()
{
    ShareLink link;
    link.shareId = 9;
    link.shareUrl =
        QStringLiteral("https://share.example/s/abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG");
    return link;
}

class InAppShareSenderProviderTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    std::shared_ptr<OpenC2c> c2c = std::make_shared<OpenC2c>();

    void SetUp() override
    {
        // Put in place before controller() is called and before the tests read a provider. The
        // first override hands out the fixture's own c2c object, so its asked list can be read
        // afterwards; the group one keeps no state and can be made anew.
        world.extra = {
            c2cSendAuthorizationRepositoryProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<C2cSendAuthorizationRepository> { return c2c; }),
            groupSendAuthorizationRepositoryProvider.overrideWith(
                [](Ref &) -> std::shared_ptr<GroupSendAuthorizationRepository> {
                    return std::make_shared<ReceiptGroups>();
                }),
        };
        world.controller();
    }

    // Reads the sender from the container on each call and moves virtual time on by 30s to let the
    // send finish. An unfinished send fails the expectation and gives a default result, so value()
    // is not called on a probe that has none.
    ChatShareSendResult send(const ChatShareRecipient &recipient)
    {
        const auto sender = world.container().read(inAppShareSenderProvider);
        TaskProbe<ChatShareSendResult> probe(
            sender->send([] { return true; }, shareLink(), recipient));
        world.advance(30s);
        EXPECT_TRUE(probe.done());
        return probe.done() ? probe.value() : ChatShareSendResult{};
    }
};

TEST_F(InAppShareSenderProviderTest, ADeliveredShareReachesTheOpenChatsOnce)
{
    // The listener is attached before the send, so the message is caught as it is published; a
    // size of exactly 1 rules out both a lost and a doubled message.
    QList<ImMessagePtr> shown;
    const StreamSubscription listening =
        world.container()
            .read(inAppShareSentMessagesProvider)
            ->messages()
            .listen([&shown](const ImMessagePtr &message) { shown.append(message); });

    ChatShareRecipient peer;
    peer.conversation = {ImConversationKind::c2c, QStringLiteral("im_maple")};
    peer.title = QStringLiteral("枫");
    EXPECT_EQ(send(peer).state, ChatShareSendState::sent);

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->text, shareLink().shareUrl);
    EXPECT_EQ(shown[0]->conversationKey.value(), QStringLiteral("c2c:im_maple"));
    EXPECT_EQ(c2c->asked, QStringList{QStringLiteral("im_maple")});
}

TEST_F(InAppShareSenderProviderTest, AGroupSendTellsTheClientWhetherToAskForReceipts)
{
    ChatShareRecipient group;
    group.conversation = {ImConversationKind::group, QStringLiteral("@TGS#book")};
    group.title = QStringLiteral("读书会");
    group.chatGroupId = 31;
    EXPECT_EQ(send(group).state, ChatShareSendState::sent);
    // ReceiptGroups answers false, so the one logged setting has to read "off" for this group.
    // Comparing the whole list also catches a second, redundant call.
    QStringList receipts;
    for (const FakeImCall &call : std::as_const(world.client->calls)) {
        if (call.method == QStringLiteral("setGroupReadReceiptsEnabled"))
            receipts.append(call.detail);
    }
    EXPECT_EQ(receipts, QStringList{QStringLiteral("@TGS#book=off")});
}

TEST_F(InAppShareSenderProviderTest, ASenderIsTheSessionsOwn)
{
    const auto first = world.container().read(inAppShareSenderProvider);
    EXPECT_EQ(world.container().read(inAppShareSenderProvider), first);
    // Two reads give the same sender until the store is cleared; after that the container has to
    // build a new one, so nothing held by the old sender carries over.
    world.store().clear();
    EXPECT_NE(world.container().read(inAppShareSenderProvider), first);
}

} // namespace
