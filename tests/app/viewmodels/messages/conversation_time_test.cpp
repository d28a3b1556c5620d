/*
 * Checks the pure text and gesture rules behind the conversation list: time labels, weekday names,
 * unread badges, the first usable text, and the swipe that uncovers delete. Most tests run a table
 * of inputs and expected results through one function, and each failure prints the input that
 * caused it. The time tests pass in a fixed current moment, so their results do not depend on the
 * day they run.
 */
#include "app/viewmodels/messages/conversation_delete_swipe_rule.h"
#include "app/viewmodels/messages/conversation_time.h"
#include "app/viewmodels/messages/messages_text.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// A Wednesday afternoon, in the device's own zone.
const QDateTime now(QDate(2026, 12, 16), QTime(15, 30));

// Counts back from the fixed day, so a negative daysBack lies in the future: at(-1, 9, 0) is 17
// December.
QDateTime at(int daysBack, int hour, int minute)
{
    return QDateTime(now.date().addDays(-daysBack), QTime(hour, minute));
}

TEST(ConversationTime, LabelsFollowTheCalendarDayInLocalTime)
{
    struct Case
    {
        std::optional<QDateTime> time;
        const char *expected;
    };
    // Weekday names reach back six days. At seven days the name would be today's own, so the date
    // takes over. Dates carry no year: 16 December 2025 reads just like this year's.
    const Case cases[] = {
        {std::nullopt, ""},
        {QDateTime(), ""},
        {at(0, 0, 5), "00:05"},
        {at(0, 9, 7), "09:07"},
        {at(0, 23, 59), "23:59"},
        {at(1, 23, 50), "昨天"},
        {at(1, 0, 0), "昨天"},
        {at(2, 12, 0), "星期一"},
        {at(3, 8, 0), "星期日"},
        {at(6, 8, 0), "星期四"},
        {at(7, 8, 0), "12月9日"},
        {QDateTime(QDate(2026, 11, 3), QTime(10, 0)), "11月3日"},
        {QDateTime(QDate(2025, 12, 16), QTime(10, 0)), "12月16日"},
        // A clock set back must not read as today or a weekday.
        {at(-1, 9, 0), "12月17日"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatConversationTime(c.time, now), QString::fromUtf8(c.expected))
            << (c.time ? c.time->toString(Qt::ISODate).toStdString() : "none");
    }
}

TEST(ConversationTime, AnInstantGivenInUtcIsShownInLocalTime)
{
    const QDateTime local = at(0, 9, 7);
    EXPECT_EQ(formatConversationTime(local.toUTC(), now), QStringLiteral("09:07"));
    // Both arguments are in UTC here, so the function must convert each before it compares
    // calendar days.
    EXPECT_EQ(formatConversationTime(at(1, 23, 50).toUTC(), now.toUTC()), QStringLiteral("昨天"));
}

TEST(ConversationTime, WeekdayNamesAreFixedTexts)
{
    const char *names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int day = 1; day <= 7; ++day) {
        EXPECT_EQ(conversationWeekdayName(day), QString::fromUtf8(names[day - 1]));
    }
    // Days run from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek(), which returns 0 for an
    // invalid date.
    EXPECT_EQ(conversationWeekdayName(0), QString());
}

TEST(MessagesText, BadgeShowsOnlyAboveZeroAndCapsAt99)
{
    const std::pair<qint64, const char *> cases[] = {{-1, ""},   {0, ""},      {1, "1"},
                                                     {99, "99"}, {100, "99+"}, {12345, "99+"}};
    for (const auto &[count, text] : cases) {
        EXPECT_EQ(unreadBadgeText(count), QString::fromUtf8(text)) << count;
    }
}

TEST(MessagesText, FirstNonEmptySkipsAbsentAndBlankTextsAndTrims)
{
    EXPECT_EQ(firstNonEmpty({std::nullopt, QStringLiteral("  "), QStringLiteral(" 群 "),
                             QStringLiteral("x")}),
              QStringLiteral("群"));
    EXPECT_EQ(firstNonEmpty({std::nullopt, QStringLiteral("\t")}), QString());
}

TEST(ConversationDeleteSwipeRule, ReleaseOpensPastTheThresholdOrOnALeftFling)
{
    using namespace ConversationDeleteSwipeRule;
    struct Case
    {
        qreal offset;
        qreal velocity;
        bool opens;
    };
    // Offsets and velocities are negative to the left. An offset of -28 opens and -27 does not; a
    // velocity of -351 opens and -350 does not. A rightward fling does not close a row already
    // past the threshold, as -60 with 900 shows.
    const Case cases[] = {
        {-27, 0, false},    {-28, 0, true},   {-76, 0, true},   {-10, -351, true},
        {-10, -350, false}, {-60, 900, true}, {0, -2000, true}, {-5, 300, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(opensOnRelease(c.offset, c.velocity), c.opens) << c.offset << " " << c.velocity;
    }
}

TEST(ConversationDeleteSwipeRule, DragNeverMovesTheRowRightOfZeroNorPastItsLeftmost)
{
    using namespace ConversationDeleteSwipeRule;
    EXPECT_EQ(dragged(0, 30), 0);
    EXPECT_EQ(dragged(-76, 20), -56);
    // The sum would be -576, so the left limit takes its place.
    EXPECT_EQ(dragged(-76, -500), leftmostOffset);
    // If the limit lay right of the open position, a drag could never reach it.
    EXPECT_LE(leftmostOffset, openOffset);
}

} // namespace
} // namespace orvat
