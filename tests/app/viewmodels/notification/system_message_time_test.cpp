/*
 * Checks the short time label of a system message against a fixed current time. The label depends
 * on the calendar day in the zone passed in, not on elapsed hours: a clock time for today, a word
 * for yesterday, a weekday, then a date, with the year added when it is not the current one.
 */
#include "app/viewmodels/notification/system_message_time.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(SystemMessageTime, LabelsCountWholeDaysInTheShownZone)
{
    const QTimeZone shanghai("Asia/Shanghai");
    // Wednesday 2026-06-10 09:30 in Shanghai.
    const QDateTime now(QDate(2026, 6, 10), QTime(9, 30), shanghai);
    // Builds a time in Shanghai, the zone the table is read in.
    const auto at = [&](int y, int mo, int d, int h, int mi) {
        return std::optional<QDateTime>(QDateTime(QDate(y, mo, d), QTime(h, mi), shanghai));
    };
    // June 4 is six days before June 10 and still gets a weekday; June 3 is seven days back and
    // gets a date. A coming day gets a date too, even tomorrow. The invalid time is a filled
    // optional, so it takes a different path in than nullopt but ends in the same empty label.
    const struct
    {
        const char *what;
        std::optional<QDateTime> time;
        QString label;
    } cases[] = {
        {"nothing", std::nullopt, QString()},
        {"an invalid time", QDateTime(), QString()},
        {"this morning", at(2026, 6, 10, 0, 5), QStringLiteral("00:05")},
        {"later today", at(2026, 6, 10, 23, 59), QStringLiteral("23:59")},
        {"just before midnight yesterday", at(2026, 6, 9, 23, 59), QStringLiteral("昨天")},
        {"two days back", at(2026, 6, 8, 12, 0), QStringLiteral("星期一")},
        {"six days back", at(2026, 6, 4, 8, 0), QStringLiteral("星期四")},
        {"a week back", at(2026, 6, 3, 8, 0), QStringLiteral("6月3日")},
        {"new year's day", at(2026, 1, 1, 0, 0), QStringLiteral("1月1日")},
        {"the same day last year", at(2025, 6, 10, 9, 30), QStringLiteral("2025/6/10")},
        {"tomorrow", at(2026, 6, 11, 8, 0), QStringLiteral("6月11日")},
        {"next year", at(2027, 2, 3, 8, 0), QStringLiteral("2027/2/3")},
        // 23:30 UTC on the 9th is 07:30 on the 10th in Shanghai.
        {"a UTC time read in the shown zone", QDateTime(QDate(2026, 6, 9), QTime(23, 30), Qt::UTC),
         QStringLiteral("07:30")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(formatSystemMessageTime(c.time, now, shanghai), c.label);
    }
    // The day boundary is the shown zone's: in UTC the same instant was yesterday.
    EXPECT_EQ(formatSystemMessageTime(QDateTime(QDate(2026, 6, 9), QTime(23, 30), Qt::UTC),
                                      QDateTime(QDate(2026, 6, 10), QTime(9, 30), shanghai),
                                      QTimeZone::utc()),
              QStringLiteral("昨天"));
}

} // namespace
