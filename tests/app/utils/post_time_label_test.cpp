#include "app/utils/post_time_label.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace orvat {
namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC);

TEST(PostTimeLabel, CountsWholeUnitsAndNeverShowsADate)
{
    struct Case
    {
        qint64 secondsAgo;
        const char *label;
    };
    const Case cases[] = {
        {0, "刚刚"},
        {59, "刚刚"},
        {-3600, "刚刚"}, // a clock ahead of ours
        {60, "1分钟前"},
        {90, "1分钟前"},
        {59 * 60 + 59, "59分钟前"},
        {3600, "1小时前"},
        {23 * 3600 + 59 * 60, "23小时前"},
        {24 * 3600, "1天前"},
        {47 * 3600 + 3599, "1天前"},
        {3 * 24 * 3600, "3天前"},
        {400LL * 24 * 3600, "400天前"}, // no calendar date, however old
    };
    for (const Case &c : cases)
        EXPECT_EQ(postTimeLabel(kNow.addSecs(-c.secondsAgo), kNow), QString::fromUtf8(c.label))
            << c.secondsAgo;
}

TEST(PostTimeLabel, MissingTimeReadsJustNow)
{
    EXPECT_EQ(postTimeLabel(QDateTime(), kNow), QStringLiteral("刚刚"));
}

TEST(PostTimeLabel, ComparesInstantsWhateverTheZones)
{
    const QDateTime shanghai = kNow.toTimeZone(QTimeZone("Asia/Shanghai"));
    EXPECT_EQ(postTimeLabel(shanghai.addSecs(-2 * 3600), kNow), QStringLiteral("2小时前"));
}

} // namespace
} // namespace orvat
