/*
 * Checks the report card in two ways: the static texts it derives from a case, and a live card
 * whose height follows its preview. The height tests set one case after another on the same card,
 * so each setCase() must replace what the one before left behind.
 */
#include "app/components/moderation/community_report_task_card.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Builds a pending case with id 9, the number the details signal has to carry. Only the title is
// read as UTF-8, because it may be Chinese; type and reason code are plain ASCII.
ModerationCase reported(const char *targetType, const char *title, const char *reasonCode)
{
    ModerationCase c;
    c.id = 9;
    c.status = QStringLiteral("pending");
    c.targetType = QString::fromLatin1(targetType);
    c.title = QString::fromUtf8(title);
    c.reasonCode = QString::fromLatin1(reasonCode);
    return c;
}

TEST(CommunityReportTaskCard, HeadlineAndReasonFollowTheCase)
{
    struct Case
    {
        ModerationCase item;
        const char *headline;
        const char *reason;
    };
    // A title wins over the type. Without one, "comment" gives its own headline, while "post" and
    // the unknown "video" share the post headline. An unknown reason code reads the same as an
    // empty one.
    const Case cases[] = {
        {reported("post", "周末团购", "spam"), "周末团购", "举报原因：垃圾广告"},
        {reported("comment", "", "privacy_violation"), "评论举报", "举报原因：侵犯隐私"},
        {reported("post", "", "platform_policy"), "帖子举报", "举报原因：违反平台规则"},
        {reported("video", "", "made_up"), "帖子举报", "举报原因：待平台判断"},
        {reported("post", "", ""), "帖子举报", "举报原因：待平台判断"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headline);
        EXPECT_EQ(CommunityReportTaskCard::headline(c.item), QString::fromUtf8(c.headline));
        EXPECT_EQ(CommunityReportTaskCard::reasonLine(c.item), QString::fromUtf8(c.reason));
    }
}

TEST(CommunityReportTaskCard, ShowsThePreviewOnlyWhenThereIsOneAndOpensTheCase)
{
    test::applyAppTheme();
    CommunityReportTaskCard card;
    ModerationCase item = reported("comment", "", "harassment");
    card.setCase(item);
    EXPECT_EQ(card.statusLabel()->text(), "待社区处理");
    EXPECT_TRUE(card.previewLabel()->isHidden());
    // Measured at width 360 without a preview, to compare with the same width once there is one.
    const int without = card.heightForWidth(360);

    item.contentPreview = QStringLiteral("这条评论反复辱骂其他成员，已经影响到正常讨论，请管理员尽快处理。"
                                         "补充说明：同一账号在多个帖子下重复发布。");
    card.setCase(item);
    EXPECT_FALSE(card.previewLabel()->isHidden());
    EXPECT_GT(card.heightForWidth(360), without);
    // At width 200 the preview has to fill its three lines already; four times the text must then
    // leave the height as it is.
    const int threeLines = card.heightForWidth(200);
    item.contentPreview = item.contentPreview.repeated(4);
    card.setCase(item);
    EXPECT_EQ(card.heightForWidth(200), threeLines) << "the preview stops at three lines";

    QSignalSpy opened(&card, &CommunityReportTaskCard::detailsRequested);
    card.detailsButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toLongLong(), 9);
    EXPECT_EQ(card.detailsButton()->text(), "查看详情");

    // No layout sizes the card here, so it gets the height it asks for at width 360 before it is
    // drawn.
    card.resize(360, card.heightForWidth(360));
    test::saveSnapshots(card, QStringLiteral("community_report_task_card"));
}

} // namespace
} // namespace orvat
