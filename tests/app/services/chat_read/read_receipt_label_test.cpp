// The labels painted under own messages: "已读"/"未读" in private chats,
// "<n>人已读" in groups, and nothing where nothing is known or due.

#include "app/services/chat_read/c2c_read_state.h"
#include "app/services/chat_read/group_read_state.h"
#include "app/services/chat_read/read_receipt_label.h"
#include "chat_read_messages.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// UTC like the sentAt of chatReadMessage(), so the times in the cases differ only by their
// milliseconds.
QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Each case changes an own message sent at 5000. It is read when sent at or before the peer's read
// time, so 5000 counts and 5001 does not. A read flag wins over a later sending time, while an
// unread flag gives way to the read time. A message sent at the epoch stays unread although 0 lies
// before 5000.
TEST(C2cReadReceiptLabelTest, ReadUnreadOrNothing)
{
    enum Shown { none, read, unread };
    struct Case
    {
        const char *name;
        // Without a value no receipt is applied at all, which leaves the message's own peerRead
        // flag as the only source.
        std::optional<qint64> peerReadAt;
        std::function<void(ImMessage &)> change;
        Shown expected;
    };
    // For the cases where the unchanged message is already the one to test.
    const auto keep = [](ImMessage &) {};
    const Case cases[] = {
        {"sent at the read time", 5000, keep, read},
        {"sent before the read time", 5000, [](ImMessage &m) { m.sentAt = at(4000); }, read},
        {"sent after the read time", 5000, [](ImMessage &m) { m.sentAt = at(5001); }, unread},
        {"nothing known", std::nullopt, keep, none},
        {"flagged read, no read time", std::nullopt, [](ImMessage &m) { m.peerRead = true; }, read},
        {"flagged unread, no read time", std::nullopt, [](ImMessage &m) { m.peerRead = false; },
         unread},
        {"flagged read, sent after the read time", 5000,
         [](ImMessage &m) {
             m.peerRead = true;
             m.sentAt = at(9000);
         },
         read},
        {"flagged unread but within the read time", 5000, [](ImMessage &m) { m.peerRead = false; },
         read},
        {"sent at the epoch", 5000, [](ImMessage &m) { m.sentAt = at(0); }, unread},
        {"the peer's message", 5000, [](ImMessage &m) { m.mine = false; }, none},
        {"still sending", 5000, [](ImMessage &m) { m.delivery = ImMessageDeliveryState::sending; },
         none},
        {"failed", 5000, [](ImMessage &m) { m.delivery = ImMessageDeliveryState::failed; }, none},
        {"recalled", 5000, [](ImMessage &m) { m.visibility = ImMessageVisibility::recalled; },
         none},
        {"a notice", 5000, [](ImMessage &m) { m.kind = ImMessageKind::system; }, none},
        {"an image", 5000, [](ImMessage &m) { m.kind = ImMessageKind::image; }, read},
        {"a group message", 5000,
         [](ImMessage &m) { m.conversationKey = groupKey(QStringLiteral("im_42")); }, none},
        {"another peer's chat", 5000,
         [](ImMessage &m) { m.conversationKey = c2cKey(QStringLiteral("im_7")); }, none},
    };
    // State and message are both built inside the loop, so neither a read time nor a change
    // reaches the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        C2cReadState state(QStringLiteral("im_42"));
        if (c.peerReadAt)
            state.apply({QStringLiteral("im_42"), at(*c.peerReadAt)});
        ImMessage message = chatReadMessage(c2cKey(), QStringLiteral("m1"), true, 5000);
        c.change(message);

        const std::optional<ReadReceiptLabel> label = c2cReadReceiptLabel(message, state);
        // Nothing to show means no label at all, not one with empty text. The label must not be
        // dereferenced here, so the case ends early.
        if (c.expected == none) {
            EXPECT_FALSE(label);
            continue;
        }
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text,
                  c.expected == read ? QStringLiteral("已读") : QStringLiteral("未读"));
        EXPECT_EQ(label->read, c.expected == read);
        // A private chat's label only informs. The group labels further down expect tappable to be
        // true.
        EXPECT_FALSE(label->tappable);
        EXPECT_EQ(label->key, QStringLiteral("message_read_m1"));
    }
}

// The label's fields are compared in the order text, read, tappable, key. Zero readers still give
// a label, "0人已读", but with read false. The unread counts, 5 and 8, do not show in the text.
TEST(GroupReadReceiptLabelTest, ShowsTheReadCountOfOwnReceiptMessages)
{
    GroupReadState state(QStringLiteral("grp_1"));
    state.apply({QStringLiteral("grp_1"), QStringLiteral("m1"), 3, 5});
    state.apply({QStringLiteral("grp_1"), QStringLiteral("m0"), 0, 8});
    ImMessage message = chatReadMessage(groupKey(), QStringLiteral("m1"), true);
    // Needed for any group label: the next test clears this flag on an otherwise fitting message
    // and gets nothing.
    message.needsReadReceipt = true;

    EXPECT_EQ(groupReadReceiptLabel(message, state),
              (ReadReceiptLabel{QStringLiteral("3人已读"), true, true,
                                QStringLiteral("group_message_read_m1")}));

    message.providerMessageId = QStringLiteral("m0");
    EXPECT_EQ(groupReadReceiptLabel(message, state),
              (ReadReceiptLabel{QStringLiteral("0人已读"), false, true,
                                QStringLiteral("group_message_read_m0")}));
}

// Each change spoils one condition of a message that would otherwise show "3人已读", so an empty
// result can be traced to that condition alone.
TEST(GroupReadReceiptLabelTest, NothingWithoutAReceiptOrForOtherMessages)
{
    struct Case
    {
        const char *name;
        std::function<void(ImMessage &)> change;
    };
    const Case cases[] = {
        {"no receipt yet", [](ImMessage &m) { m.providerMessageId = QStringLiteral("m9"); }},
        {"no receipt asked", [](ImMessage &m) { m.needsReadReceipt = false; }},
        {"another member's", [](ImMessage &m) { m.mine = false; }},
        {"still sending", [](ImMessage &m) { m.delivery = ImMessageDeliveryState::sending; }},
        {"recalled", [](ImMessage &m) { m.visibility = ImMessageVisibility::recalled; }},
        {"unsupported", [](ImMessage &m) { m.kind = ImMessageKind::unsupported; }},
        {"another group",
         [](ImMessage &m) { m.conversationKey = groupKey(QStringLiteral("grp_2")); }},
        {"a private chat",
         [](ImMessage &m) { m.conversationKey = c2cKey(QStringLiteral("grp_1")); }},
    };
    // Shared by the cases, since asking for a label only reads the state. The private chat case
    // reuses the id grp_1, which shows that the kind of the conversation matters and not just its
    // id.
    GroupReadState state(QStringLiteral("grp_1"));
    state.apply({QStringLiteral("grp_1"), QStringLiteral("m1"), 3, 5});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that exactly one condition is broken at a time.
        ImMessage message = chatReadMessage(groupKey(), QStringLiteral("m1"), true);
        message.needsReadReceipt = true;
        c.change(message);
        EXPECT_FALSE(groupReadReceiptLabel(message, state));
    }
}

} // namespace
