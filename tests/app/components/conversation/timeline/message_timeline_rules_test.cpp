/*
 * Pins down the pure functions that decide how a message timeline looks: time dividers and labels,
 * grouping by sender, size and duration texts, reply quotes, links and mentions, image sizes and
 * image addresses. The tests build plain messages with the two helpers and call the functions
 * directly, with no widget or model. Time zone and current time are passed in as arguments, so the
 * results do not depend on the machine's clock or zone.
 */
#include "app/components/conversation/timeline/message_timeline_rules.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QTimeZone kZone(8 * 3600); // the labels' zone in these tests, UTC+8
const ImConversationKey kGroup{ImConversationKind::group, "g1"};

// Takes wall time in kZone but returns UTC, so a function that forgot to convert to the zone would
// give another day or hour.
QDateTime local(int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, ms), kZone).toUTC();
}

// The id joins sender and time, so messages that differ in either get different ids.
ImMessage message(QString sender, QDateTime at, bool mine = false)
{
    ImMessage m;
    m.providerMessageId = sender + at.toString(Qt::ISODateWithMs);
    m.conversationKey = kGroup;
    m.senderImUserId = std::move(sender);
    m.sentAt = std::move(at);
    m.mine = mine;
    m.text = "hi";
    return m;
}

TEST(MessageTimeDivider, FiveWholeMinutesOrAnotherLocalDaySplit)
{
    const ImMessage first = message("u1", local(5, 10, 0));
    EXPECT_TRUE(shouldShowMessageTime(nullptr, first, kZone));
    // One millisecond short of five minutes gives no divider; exactly five minutes, in the next
    // check, does.
    EXPECT_FALSE(shouldShowMessageTime(&first, message("u1", local(5, 10, 4, 59, 999)), kZone));
    EXPECT_TRUE(shouldShowMessageTime(&first, message("u1", local(5, 10, 5)), kZone));

    // One UTC day (15:59Z and 16:01Z), two local days: a divider.
    const ImMessage lateEvening = message("u1", local(5, 23, 59));
    const ImMessage afterMidnight = message("u1", local(6, 0, 1));
    // Guards the premise of the next check: the UTC dates must be equal, or it would not prove
    // that the local date decides. The two are only two minutes apart, so the gap rule cannot
    // cause the divider either.
    ASSERT_EQ(lateEvening.sentAt.date(), afterMidnight.sentAt.date());
    EXPECT_TRUE(shouldShowMessageTime(&lateEvening, afterMidnight, kZone));

    // An earlier time than the previous one is no gap.
    EXPECT_FALSE(shouldShowMessageTime(&first, message("u1", local(5, 9, 50)), kZone));
}

TEST(MessageTimeLabel, ClockTodayMonthThisYearFullDateBefore)
{
    const QDateTime now = local(7, 15, 0);
    // The hour after midnight is written as 12, not 0, and the hour after noon is 12 as well; only
    // the word in front tells them apart.
    EXPECT_EQ(formatMessageTime(local(7, 0, 5), now, kZone), QStringLiteral("上午 12:05"));
    EXPECT_EQ(formatMessageTime(local(7, 12, 30), now, kZone), QStringLiteral("下午 12:30"));
    EXPECT_EQ(formatMessageTime(local(7, 9, 7), now, kZone), QStringLiteral("上午 9:07"));
    // Less than a day before now, but on another local date, so month and day are added. The
    // choice goes by calendar day, not by elapsed hours.
    EXPECT_EQ(formatMessageTime(local(6, 23, 59), now, kZone), QStringLiteral("3月6日 下午 11:59"));
    const QDateTime lastYear = QDateTime(QDate(2025, 12, 31), QTime(8, 0), kZone);
    EXPECT_EQ(formatMessageTime(lastYear, now, kZone), QStringLiteral("2025年12月31日 上午 8:00"));
}

// One row of the table. change edits a pair that would otherwise continue, so each row shows the
// effect of just what it alters.
struct ContinuationCase
{
    const char *name;
    std::function<void(ImMessage &previous, ImMessage &current)> change;
    bool continues;
};

class ContinuationTable : public ::testing::TestWithParam<ContinuationCase>
{
};

TEST_P(ContinuationTable, GroupsOnlyTheSameSenderCloseTogether)
{
    // The starting pair has one sender, one conversation and a gap of two minutes, which satisfies
    // the grouping rule before the row's change is applied.
    ImMessage previous = message("u1", local(5, 10, 0));
    ImMessage current = message("u1", local(5, 10, 2));
    GetParam().change(previous, current);
    EXPECT_EQ(isContinuationMessage(&previous, current, kZone), GetParam().continues);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuationTable,
    ::testing::Values(
        ContinuationCase{"SameSenderClose", [](ImMessage &, ImMessage &) {}, true},
        ContinuationCase{"FourFiftyNineApart",
                         [](ImMessage &, ImMessage &c) { c.sentAt = local(5, 10, 4, 59); }, true},
        ContinuationCase{"FiveMinutesApartHasADivider",
                         [](ImMessage &, ImMessage &c) { c.sentAt = local(5, 10, 5); }, false},
        ContinuationCase{"EarlierThanThePrevious",
                         [](ImMessage &, ImMessage &c) { c.sentAt = local(5, 9, 59); }, false},
        ContinuationCase{"SenderIdsDifferOnlyBySpaces",
                         [](ImMessage &, ImMessage &c) { c.senderImUserId = " u1 "; }, true},
        ContinuationCase{"AnotherSender",
                         [](ImMessage &, ImMessage &c) { c.senderImUserId = "u2"; }, false},
        ContinuationCase{"OtherUserWithoutSenderId",
                         [](ImMessage &p, ImMessage &c) {
                             // Two blank ids are equal as strings but do not prove one sender, so
                             // other people's messages are not grouped on them.
                             p.senderImUserId.clear();
                             c.senderImUserId.clear();
                         },
                         false},
        ContinuationCase{"OwnMessageWithBlankSender",
                         [](ImMessage &p, ImMessage &c) {
                             // For own messages the mine flag stands in when an id is blank: the
                             // previous one still has u1, the current one only spaces.
                             p.mine = c.mine = true;
                             c.senderImUserId = "  ";
                         },
                         true},
        ContinuationCase{"OwnMessagesOfTwoSenderIds",
                         [](ImMessage &p, ImMessage &c) {
                             // With both ids filled in, the ids decide, even though both messages
                             // are mine.
                             p.mine = c.mine = true;
                             c.senderImUserId = "me2";
                         },
                         false},
        ContinuationCase{"MineAfterTheirs", [](ImMessage &, ImMessage &c) { c.mine = true; },
                         false},
        ContinuationCase{
            "PreviousRecalled",
            [](ImMessage &p, ImMessage &) { p.visibility = ImMessageVisibility::recalled; }, false},
        ContinuationCase{"CurrentIsANotice",
                         [](ImMessage &, ImMessage &c) { c.kind = ImMessageKind::system; }, false},
        ContinuationCase{"AnotherConversation",
                         [](ImMessage &, ImMessage &c) {
                             // The same sender a moment later in another group still starts anew.
                             c.conversationKey = {ImConversationKind::group, "g2"};
                         },
                         false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageBytesAndVoice, Formats)
{
    EXPECT_EQ(formatMessageBytes(1023), "1023 B");
    EXPECT_EQ(formatMessageBytes(1024), "1.0 KB");
    // The unit is chosen before rounding: one byte below 1048576 stays in KB and shows as 1024.0,
    // not as 1.0 MB.
    EXPECT_EQ(formatMessageBytes(1048575), "1024.0 KB");
    EXPECT_EQ(formatMessageBytes(1048576 * 5 / 2), "2.5 MB");
    EXPECT_EQ(formatMessageBytes(std::nullopt), QStringLiteral("未知大小"));
    // Milliseconds are cut off, not rounded: 65999 ms is 65 whole seconds, hence 1:05 and not
    // 1:06.
    EXPECT_EQ(formatVoiceDuration(65'999), "1:05");
    // A negative duration is shown as zero.
    EXPECT_EQ(formatVoiceDuration(-3), "0:00");
}

TEST(ReplyQuote, UnloadedThenRecalledThenQuotedWithName)
{
    ImReplyReference reply;
    reply.providerMessageId = "m9";
    reply.senderImUserId = "u7";
    reply.senderName = "小林";
    // Stands for the member directory: it knows u7 and hands back the fallback for anyone else.
    const auto names = [](const QString &id, const QString &fallback) {
        return id == "u7" ? QStringLiteral("林老师") : fallback;
    };
    EXPECT_EQ(replyQuoteView(reply, {}, {}, names).text(), QStringLiteral("原消息暂不可用"));
    // The id is in both sets and the recalled text wins. With the first set empty, as in the
    // quoted case below, the same id gives a quote that can be tapped.
    const ReplyQuoteView recalled = replyQuoteView(reply, {"m9"}, {"m9"}, names);
    EXPECT_EQ(recalled.text(), QStringLiteral("原消息已撤回"));
    EXPECT_FALSE(recalled.isTappable());

    // The looked up name replaces the one stored in the reply, and a reply without a preview falls
    // back to a generic text.
    const ReplyQuoteView quoted = replyQuoteView(
        reply, {}, {"m9"}, names, [](const QString &) { return GroupMessageRole::admin; });
    EXPECT_TRUE(quoted.isTappable());
    EXPECT_EQ(quoted.senderName, QStringLiteral("林老师"));
    EXPECT_EQ(quoted.text(), QStringLiteral("[消息]"));
    EXPECT_EQ(quoted.badge, GroupMessageRole::admin);

    reply.senderName.reset();
    reply.preview = "see you";
    // With no name lookup and no stored name the sender's id is shown. A plain member's role
    // yields no badge, while admin did above.
    const ReplyQuoteView plain = replyQuoteView(
        reply, {}, {"m9"}, {}, [](const QString &) { return GroupMessageRole::member; });
    EXPECT_EQ(plain.senderName, "u7");
    EXPECT_EQ(plain.text(), "see you");
    EXPECT_FALSE(plain.badge.has_value());
}

TEST(MessageTextRuns, LinksStopAtACommaAndNeedAWordBoundary)
{
    ImMessage m = message("u1", local(5, 10, 0));
    m.text = QStringLiteral("看 https://a.example/x, 然后");
    MessageTextRuns runs = messageTextRuns(m);
    ASSERT_EQ(runs.links.size(), 1);
    EXPECT_EQ(runs.links.first().text, "https://a.example/x");
    // The end is exclusive. The link starts at index 2 and is 19 characters long, so index 21 is
    // the comma.
    EXPECT_EQ(m.text.at(runs.links.first().end), QLatin1Char(','));

    // A letter or an at sign directly before the scheme keeps the address from becoming a link.
    for (const char *glued : {"abchttps://a.example/x", "@https://a.example/x"}) {
        m.text = QString::fromLatin1(glued);
        EXPECT_TRUE(messageTextRuns(m).links.isEmpty()) << glued;
    }
}

TEST(MessageTextRuns, MentionsAreCheckedSortedDeduplicatedAndWinOverLinks)
{
    ImMessage m = message("u1", local(5, 10, 0));
    m.text = QStringLiteral("@林 www.a.example 好");
    // Shows that the address is a link while there are no mentions, so its absence below must come
    // from the mention that covers it.
    ASSERT_EQ(messageTextRuns(m).links.size(), 1);
    // Each entry ends with start and length. The text has 18 characters: the first mention takes 0
    // to 1, the address 3 to 15. The list is out of order on purpose.
    m.mentions = {
        {2, "u2", "www.a.example", 3, 13}, // covers the link
        {1, "u1", "林", 0, 2},
        {3, "u3", "x", 1, 3},  // overlaps the first: dropped
        {4, "u4", "y", 18, 5}, // past the end: dropped
        {5, "u5", "z", 3, 1},  // too short: dropped
    };
    const MessageTextRuns runs = messageTextRuns(m);
    // Ranges hold start and exclusive end, so start 3 with length 13 becomes 3 to 16. The result
    // is ordered by start although the input was not.
    EXPECT_EQ(runs.mentions, (QList<MessageTextRuns::Range>{{0, 2}, {3, 16}}));
    EXPECT_TRUE(runs.links.isEmpty());

    // The text holds a complete address, so the empty result comes from the message kind alone.
    m.kind = ImMessageKind::unsupported;
    m.text = "https://a.example";
    m.mentions.clear();
    EXPECT_TRUE(messageTextRuns(m).links.isEmpty());
}

// Width over height is clamped to 0.62 to 1.45, and the height is the width divided by that ratio.
// 100 by 1000 is 0.1, raised to 0.62, and 180 / 0.62 rounds to 290; 4000 by 1000 is 4, lowered to
// 1.45, and 220 / 1.45 rounds to 152.
TEST(ImageBubble, RatioClampedWidthByShape)
{
    EXPECT_EQ(imageBubbleSize(std::nullopt), QSize(220, 268));                       // 0.82 unknown
    EXPECT_EQ(imageBubbleSize(ImImageContent{{}, {}, 100, 1000}), QSize(180, 290));  // 0.62
    EXPECT_EQ(imageBubbleSize(ImImageContent{{}, {}, 4000, 1000}), QSize(220, 152)); // 1.45
    // A zero side gives no usable ratio, so the size is that of an image with unknown dimensions.
    EXPECT_EQ(imageBubbleSize(ImImageContent{{}, {}, 0, 100}), QSize(220, 268));
    EXPECT_EQ(bubbleMaxWidth(1000, true), 240);
    EXPECT_EQ(bubbleMaxWidth(200, false), 152);
    // The result is wider than the 100 offered: the width has a lower bound, as the 240 above
    // shows an upper one.
    EXPECT_EQ(bubbleMaxWidth(100, true), 148);
}

TEST(ImageAddress, OnlyPlainHttpOrHttps)
{
    EXPECT_TRUE(isLoadableImageUrl("https://cdn.example/a.jpg"));
    EXPECT_TRUE(isLoadableImageUrl("http://cdn.example/a.jpg"));
    // The scheme is fine here; the user name and password in the address make it unacceptable.
    EXPECT_FALSE(isLoadableImageUrl("https://user:pw@cdn.example/a.jpg"));
    EXPECT_FALSE(isLoadableImageUrl("file:///etc/passwd"));
    // A bare path has no scheme and is refused like a file address.
    EXPECT_FALSE(isLoadableImageUrl("/tmp/a.jpg"));
    EXPECT_FALSE(isLoadableImageUrl(""));
}

} // namespace
