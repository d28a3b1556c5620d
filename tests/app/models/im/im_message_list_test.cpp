/*
 * Pins down how two message lists become one: which copies count as the same message, which facts
 * survive from each copy, and how the result is sorted. The tests build shared messages, pass them
 * to mergeImMessages as the existing and the incoming list, and compare the result by content or
 * by pointer. The last test covers recallImMessage, which recalls one message of a single list by
 * its id.
 */
#include "app/models/im/im_message_list.h"
#include "im_message_builders.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Only the event id varies, so two calls with the same id give notices that compare equal.
ImGroupCaptureNotice capture(const QString &eventId)
{
    return ImGroupCaptureNotice{eventId, QStringLiteral("7"), QStringLiteral("小王"),
                                QStringLiteral("screenshot")};
}

TEST(MergeImMessages, ARecalledCopyWinsOverANormalOneInEitherOrder)
{
    const ImMessagePtr normal = imShared(imText(QStringLiteral("m1"), 1000));
    const ImMessagePtr recalled = asRecalled(normal);
    // Both orders are needed: a rule that simply lets the later copy win would pass only when the
    // recalled one comes second.
    for (const auto &[first, second] : {std::pair{recalled, normal}, std::pair{normal, recalled}}) {
        const auto merged = mergeImMessages({first}, {second});
        ASSERT_EQ(merged.size(), 1);
        EXPECT_EQ(merged[0]->visibility, ImMessageVisibility::recalled);
        // The text was "hi" before the recall, so this also shows that the normal copy does not
        // bring it back.
        EXPECT_EQ(merged[0]->text, QStringLiteral("消息已撤回"));
    }
}

TEST(MergeImMessages, ACaptureNoticeSeenLaterUpgradesTheIdentity)
{
    const ImMessagePtr plain = imShared(imText(QStringLiteral("m1"), 1000), [](ImMessage &m) {
        m.conversationKey = {ImConversationKind::group, QStringLiteral("g1")};
        m.needsReadReceipt = true;
    });
    // A copy of plain that differs only in the notice, so m1 is what the two have in common.
    const ImMessagePtr withNotice =
        imShared(*plain, [](ImMessage &m) { m.captureNotice = capture(QStringLiteral("ev-1")); });

    const auto merged = mergeImMessages({plain}, {withNotice});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(imMessageIdentity(*merged[0]), QStringLiteral("group:g1:capture:ev-1"));
    EXPECT_EQ(merged[0]->captureNotice, capture(QStringLiteral("ev-1")));

    // The notice survives a later copy that lacks it.
    const auto again = mergeImMessages(merged, {plain});
    // The merged message is now identified by its capture event and plain has none, yet the two
    // must still be recognised as one message.
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0]->captureNotice, capture(QStringLiteral("ev-1")));
    EXPECT_FALSE(again[0]->needsReadReceipt) << "the rebuilt copy drops the receipt request";
}

TEST(MergeImMessages, AKnownReadStateOfAPrivateMessageIsKept)
{
    struct Case
    {
        std::optional<bool> earlier;
        std::optional<bool> later;
        std::optional<bool> merged;
    };
    // An unset value means that the state is not known. Once true it stays true, so true then
    // false gives true, while false gives way to a later true. An unset side does not erase a
    // known one, from whichever list it comes: false then unset stays false, unset then false
    // becomes false.
    const Case cases[] = {
        {true, std::nullopt, true}, {true, false, true},          {false, std::nullopt, false},
        {false, true, true},        {std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const auto first = imShared(imText(QStringLiteral("m1"), 1000),
                                    [&](ImMessage &m) { m.peerRead = c.earlier; });
        const auto second = imShared(imText(QStringLiteral("m1"), 1000),
                                     [&](ImMessage &m) { m.peerRead = c.later; });
        const auto merged = mergeImMessages({first}, {second});
        ASSERT_EQ(merged.size(), 1);
        EXPECT_EQ(merged[0]->peerRead, c.merged);
    }
}

TEST(MergeImMessages, MessagesWithoutIdCollapseByTheirContent)
{
    // A null id and a blank one both count as no id, so a and b are matched by what they contain.
    const auto a = imShared(imText(QString(), 1000, QStringLiteral("same")));
    const auto b = imShared(imText(QStringLiteral("  "), 1000, QStringLiteral("same")));
    const auto otherText = imShared(imText(QString(), 1000, QStringLiteral("other")));
    const auto otherFile =
        imShared(imText(QString(), 1000, QStringLiteral("same")), [](ImMessage &m) {
            m.file = ImFileContent{"a.pdf", 3};
        });
    EXPECT_EQ(mergeImMessages({a}, {b}).size(), 1);
    // All three have the same time. A different text or an added file is enough to keep a message
    // apart, which leaves three.
    EXPECT_EQ(mergeImMessages({a}, {otherText, otherFile}).size(), 3);
}

TEST(MergeImMessages, SortsOldestFirstAndKeepsTheOrderOfEqualTimes)
{
    const auto late = imShared(imText(QStringLiteral("late"), 3000));
    const auto tieA = imShared(imText(QStringLiteral("tie-a"), 2000));
    const auto tieB = imShared(imText(QStringLiteral("tie-b"), 2000));
    const auto early = imShared(imText(QStringLiteral("early"), 1000));
    // The two ties are split over both lists: tie-a is in the existing one and must stay ahead of
    // the incoming tie-b, which a sort that is not stable could swap.
    const auto merged = mergeImMessages({late, tieA}, {tieB, early});
    QStringList ids;
    for (const auto &m : merged)
        ids << m->providerMessageId;
    EXPECT_EQ(ids, QStringList({"early", "tie-a", "tie-b", "late"}));
}

TEST(MergeImMessages, UnchangedMessagesKeepTheirPointers)
{
    const auto a = imShared(imText(QStringLiteral("a"), 1000));
    const auto b = imShared(imText(QStringLiteral("b"), 2000));
    const auto merged = mergeImMessages({a, b}, {});
    // These compare pointers, not contents: a message without a second copy must not be rebuilt.
    EXPECT_EQ(merged[0], a);
    EXPECT_EQ(merged[1], b);
    // A second copy that changes nothing still replaces by the later one.
    const auto bAgain = imShared(*b);
    EXPECT_EQ(mergeImMessages({a, b}, {bAgain})[1], bAgain);
    // An already recalled message is recalled again as itself.
    const auto recalled = asRecalled(a);
    EXPECT_EQ(asRecalled(recalled), recalled);
}

TEST(RecallImMessage, RecallsByTrimmedIdAndIgnoresABlankOne)
{
    // Sets fields that a recall has to clear, the reply and the mentions, and one that it has to
    // keep, mine.
    const auto a = imShared(imText(QStringLiteral("a"), 1000), [](ImMessage &m) {
        m.replyTo = ImReplyReference{QStringLiteral("x"), {}, {}, QStringLiteral("s")};
        m.mentionedImUserIds = {QStringLiteral("u1")};
        m.mine = true;
    });
    const auto b = imShared(imText(QStringLiteral("b"), 2000));

    const auto unchanged = recallImMessage({a, b}, QStringLiteral("   "));
    ASSERT_EQ(unchanged.size(), 2);
    EXPECT_EQ(unchanged[0], a);

    // The spaces around the id are ignored, so this finds a.
    const auto recalled = recallImMessage({a, b}, QStringLiteral(" a "));
    ASSERT_EQ(recalled.size(), 2);
    EXPECT_EQ(recalled[0]->visibility, ImMessageVisibility::recalled);
    EXPECT_FALSE(recalled[0]->replyTo);
    EXPECT_TRUE(recalled[0]->mentionedImUserIds.isEmpty());
    EXPECT_TRUE(recalled[0]->mine) << "the sender stays known for the recall label";
    // The message that was not named keeps its pointer.
    EXPECT_EQ(recalled[1], b);
}

} // namespace
