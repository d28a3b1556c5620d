// The read-members dialog over the IM client: which list and cursor it asks
// for, and which fresh counts reach the read state.

#include "app/components/conversation/read/group_read_members_source.h"
#include "app/services/chat_read/group_read_state.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// Stands in for the client: each call is written to calls as one string, in the order made, and
// answered from fixed data, so a test can compare the whole exchange at once.
class RecordingReceiptClient final : public ImGroupReadReceiptClient
{
public:
    QStringList calls;
    // Returned whole whatever ids are asked for, which lets a test hand back receipts of other
    // messages and groups.
    QList<ImGroupReadReceipt> receipts;

    QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList ids) override
    {
        calls.append(QStringLiteral("receipts:") + ids.join(QLatin1Char(',')));
        co_return receipts;
    }
    QCoro::Task<> reportGroupReadReceipts(QStringList ids) override
    {
        calls.append(QStringLiteral("report:") + ids.join(QLatin1Char(',')));
        co_return;
    }
    QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(ImMessagePtr message, QString cursor,
                                                            bool read) override
    {
        // The cursor comes last, so a first page, asked for with an empty cursor, ends in a colon:
        // "members:msg_1:read:".
        calls.append(QStringLiteral("members:%1:%2:%3")
                         .arg(message->providerMessageId,
                              read ? QStringLiteral("read") : QStringLiteral("unread"), cursor));
        co_return ImGroupReadMemberPage{{}, QString(), true};
    }
};

// Its ids, msg_1 in grp_1, are what the receipts and the recorded calls below are matched against.
ImMessagePtr ownGroupMessage()
{
    ImMessage message;
    message.providerMessageId = QStringLiteral("msg_1");
    message.conversationKey = {ImConversationKind::group, QStringLiteral("grp_1")};
    message.mine = true;
    message.needsReadReceipt = true;
    return makeImMessage(std::move(message));
}

TEST(GroupReadMembersSourceTest, PagesTheChosenListOfTheMessage)
{
    auto client = std::make_shared<RecordingReceiptClient>();
    GroupReadState state(QStringLiteral("grp_1"));
    const GroupReadMembersSource source =
        imGroupReadMembersSource(client, ownGroupMessage(), &state, [] { return true; });

    // The first page is asked for with an empty cursor; the second call must pass its cursor, c9,
    // through unchanged.
    test::runTask(source.loadPage(GroupReadList::read, QString()));
    test::runTask(source.loadPage(GroupReadList::unread, QStringLiteral("c9")));

    EXPECT_EQ(client->calls, (QStringList{"members:msg_1:read:", "members:msg_1:unread:c9"}));
}

TEST(GroupReadMembersSourceTest, FreshCountsOfThisMessageAndGroupReachTheState)
{
    auto client = std::make_shared<RecordingReceiptClient>();
    // Just the first receipt fits both ids. The second has another message and the third another
    // group, so one entry with a read count of 4 must remain.
    client->receipts = {{QStringLiteral("grp_1"), QStringLiteral("msg_1"), 4, 6},
                        {QStringLiteral("grp_1"), QStringLiteral("msg_2"), 9, 1},
                        {QStringLiteral("grp_2"), QStringLiteral("msg_1"), 8, 2}};
    GroupReadState state(QStringLiteral("grp_1"));
    bool active = true;
    const GroupReadMembersSource source =
        imGroupReadMembersSource(client, ownGroupMessage(), &state, [&active] { return active; });

    test::runTask(source.refreshCounts());

    EXPECT_EQ(client->calls, QStringList{"receipts:msg_1"});
    EXPECT_EQ(state.value().size(), 1);
    EXPECT_EQ(state.receiptFor(QStringLiteral("msg_1"))->readCount, 4);

    // The predicate captured this flag by reference, so the source already built sees the change
    // on its next call. The call count staying at 1 shows that the check comes before the request.
    active = false;
    test::runTask(source.refreshCounts());
    EXPECT_EQ(client->calls.size(), 1) << "nothing is asked for a conversation that is gone";
    EXPECT_FALSE(source.isActive());
}

} // namespace
} // namespace orvat
