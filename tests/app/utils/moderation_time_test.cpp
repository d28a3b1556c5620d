/*
 * Tests how a moderation time is written out, and that a missing or invalid date gives an empty
 * text.
 */
#include "app/utils/moderation_time.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(ModerationTimeTest, WritesTheLocalDateAndMinuteWithAnUnpaddedYear)
{
    // Built in local time, so the test holds in any time zone. The 59 seconds show that they are
    // cut, not rounded.
    const QDateTime local(QDate(2024, 3, 5), QTime(8, 7, 59), Qt::LocalTime);
    EXPECT_EQ(moderationTime(local), "2024-03-05 08:07");
    EXPECT_EQ(moderationTime(local.toUTC()), "2024-03-05 08:07") << "shown in local time";
    EXPECT_EQ(moderationTime(QDateTime(QDate(987, 11, 23), QTime(21, 30), Qt::LocalTime)),
              "987-11-23 21:30");
    EXPECT_EQ(moderationTime(std::nullopt), "");
    EXPECT_EQ(moderationTime(QDateTime()), "") << "an invalid date reads as none";
}

} // namespace
