/*
 * Pins down the text helpers for post lists: relative times, abbreviated counts, one-line
 * summaries and post type names. The tests run tables of inputs against the exact expected string,
 * with a trace or streamed value telling which row failed. The current time is passed in as a
 * fixed moment, so the results do not depend on the clock.
 */
#include "app/utils/post_count_text.h"
#include "app/viewmodels/mine_collection/mine_collection_labels.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(MineCollectionLabels, TimeLabelSaysHowLongAgoThenTheDate)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);
    struct Case
    {
        const char *name;
        std::optional<QDateTime> at;
        const char *label;
    };
    // Units are cut down, not rounded up: 3599 seconds is 59 minutes and 86399 seconds is 23
    // hours. From seven full days on, and for a time in the future, the label is the month and day
    // instead.
    const Case cases[] = {
        {"no time", std::nullopt, "刚刚"},
        {"59 seconds ago", now.addSecs(-59), "刚刚"},
        {"61 minutes ago", now.addSecs(-61 * 60), "1 小时前"},
        {"59 minutes ago", now.addSecs(-59 * 60 - 59), "59 分钟前"},
        {"a day less a second", now.addSecs(-86399), "23 小时前"},
        {"six days and a bit", now.addSecs(-6 * 86400 - 3600), "6 天前"},
        {"exactly 7 days ago", now.addDays(-7), "03-07"},
        {"one hour ahead", now.addSecs(3600), "03-14"},
        {"a UTC time shown in local time", now.addDays(-30).toUTC(), "02-12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mineCollectionTimeLabel(c.at, now), QString::fromUtf8(c.label));
    }
}

TEST(MineCollectionLabels, CountsTurnToWanFromTenThousand)
{
    // 99999 is 9.9999 wan and rounds to 10.0, while 100000 drops the decimal, so the two sides of
    // that step differ in format.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0"},          {9999, "9999"},   {10000, "1.0万"}, {12345, "1.2万"},
        {99999, "10.0万"}, {100000, "10万"}, {123456, "12万"},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(postCountText(count), QString::fromUtf8(text)) << count;
}

TEST(MineCollectionLabels, ASummaryCollapsesLineBreaksAndFallsBackToThePreview)
{
    struct Case
    {
        const char *name;
        const char *content;
        const char *preview;
        const char *summary;
    };
    const Case cases[] = {
        {"breaks with spaces around", "  第一行 \n\n  第二行\r\n第三行  ", "",
         "第一行 第二行 第三行"},
        {"spaces without a break stay", "甲  乙", "", "甲  乙"},
        {"empty content shows the preview", "", " 预览\n内容 ", "预览 内容"},
        {"nothing", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FeedPost post;
        post.content = QString::fromUtf8(c.content);
        post.contentPreview = QString::fromUtf8(c.preview);
        EXPECT_EQ(minePostSummary(post), QString::fromUtf8(c.summary));
    }
    EXPECT_EQ(minePostTypeLabel(QStringLiteral("creator")), QStringLiteral("创作"));
    EXPECT_EQ(minePostTypeLabel(QStringLiteral("community")), QStringLiteral("社区"));
    EXPECT_EQ(minePostTypeLabel(QStringLiteral("personal")), QStringLiteral("日常"));
    // A type without a label of its own falls back to the same one as personal.
    EXPECT_EQ(minePostTypeLabel(QStringLiteral("other")), QStringLiteral("日常"));
}

} // namespace
