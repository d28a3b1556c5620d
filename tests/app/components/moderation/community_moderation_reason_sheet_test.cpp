/*
 * Drives the reason sheet through its widgets, found by object name, and checks the optional
 * reason that its coroutine hands back. A test opens the sheet over the fixture's page, picks a
 * radio button by its code, may fill in the note, and ends the sheet with a button or Escape. The
 * answer is then read from the probe, which must stay alive from the opening until that point.
 */
#include "app/components/moderation/community_moderation_reason_sheet.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using Probe = test::TaskProbe<std::optional<CommunityModerationReason>>;

class CommunityModerationReasonSheetTest : public test::OverlayTestWindow
{
protected:
    // Starts the sheet's coroutine and moves time on by 300 ms before the test touches a widget.
    // The probe lives on the heap so that the test can hold it until a click or key completes it.
    std::unique_ptr<Probe> open(CommunityModerationReasonSheetOptions options = {})
    {
        auto probe = std::make_unique<Probe>(showCommunityModerationReason(page, options));
        advance(300ms);
        return probe;
    }
    // Gives null when no child of type W has the name, so text() and the clicks need a name that
    // is present with exactly that type.
    template <typename W> W *find(const QString &name)
    {
        return window.findChild<W *>(name);
    }
    // The code is the tail of the object name: "violence" looks for
    // community-moderation-reason-violence.
    QRadioButton *reason(const QString &code)
    {
        return find<QRadioButton>(QStringLiteral("community-moderation-reason-") + code);
    }
    QPushButton *confirm() { return find<QPushButton>("community-moderation-reason-confirm"); }
    QPlainTextEdit *note() { return find<QPlainTextEdit>("community-moderation-reason-note"); }
    QString text(const QString &name) { return find<QLabel>(name)->text(); }
    void choose(const QString &code) { clickAt(centreOf(reason(code))); }
};

TEST_F(CommunityModerationReasonSheetTest, OffersTheTenReasonsInOrderWithNoneChosen)
{
    auto result = open({.hide = true});
    // No name filter here, so a further radio button anywhere in the window would also end up in
    // the labels and fail the comparison.
    const QList<QRadioButton *> radios = window.findChildren<QRadioButton *>();
    QStringList labels;
    for (QRadioButton *radio : radios) {
        labels.append(radio->text());
        EXPECT_FALSE(radio->isChecked());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(radio);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::RadioButton);
        EXPECT_EQ(accessible->text(QAccessible::Name), radio->text());
    }
    EXPECT_EQ(labels, (QStringList{"垃圾广告", "骚扰辱骂", "色情低俗", "暴力内容", "欺诈引流",
                                   "涉嫌违法", "侵犯隐私", "侵犯版权", "违反平台规则", "其他原因"}));
    EXPECT_EQ(text("community-moderation-reason-title"), "临时隐藏并提交平台");
    EXPECT_EQ(text("community-moderation-reason-description"),
              "内容将暂时停止公开展示，由平台审核后决定是否恢复。");
    EXPECT_EQ(confirm()->text(), "确认提交");
    EXPECT_FALSE(confirm()->isEnabled());

    choose("violence");
    EXPECT_TRUE(reason("violence")->isChecked());
    // Checked through the accessibility interface as well, since a screen reader reads the state
    // there and not from isChecked().
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(reason("violence"))->state().checked);
    snapshot(QStringLiteral("community_moderation_reason_sheet"));
}

TEST_F(CommunityModerationReasonSheetTest, OtherNeedsANoteAndTheAnswerIsTrimmed)
{
    auto result = open();
    EXPECT_EQ(text("community-moderation-reason-title"), "交由平台判断");
    EXPECT_EQ(text("community-moderation-reason-note-label"), "处理说明（选填）");
    choose("other");
    EXPECT_EQ(text("community-moderation-reason-note-label"), "处理说明（必填）");
    EXPECT_EQ(note()->accessibleName(), "处理说明（必填）");
    EXPECT_FALSE(confirm()->isEnabled()) << "other without a note";
    // The text is not empty but has nothing left once trimmed, so it must count as missing.
    note()->setPlainText(QStringLiteral("   \n "));
    EXPECT_FALSE(confirm()->isEnabled()) << "a blank note is no note";
    // Spaces in front and the space and line break behind must be gone from the answer, leaving
    // the eight characters between them.
    note()->setPlainText(QStringLiteral("  重复发布引流内容 \n"));
    ASSERT_TRUE(confirm()->isEnabled());
    clickAt(centreOf(confirm()));
    ASSERT_TRUE(result->done());
    EXPECT_EQ(result->value(),
              (CommunityModerationReason{QStringLiteral("other"), QStringLiteral("重复发布引流内容")}));
}

TEST_F(CommunityModerationReasonSheetTest, ABlankNoteIsNoneAndTheCallersTextsWin)
{
    auto result = open({.hide = false,
                        .title = QStringLiteral("违规处理"),
                        .description = QStringLiteral("说明"),
                        .confirmLabel = QStringLiteral("隐藏")});
    EXPECT_EQ(text("community-moderation-reason-title"), "违规处理");
    EXPECT_EQ(text("community-moderation-reason-description"), "说明");
    EXPECT_EQ(confirm()->text(), "隐藏");
    // With a reason other than "other" the note stays optional: a blank one does not hold back the
    // confirm button and comes out as nullopt, not as an empty string.
    choose("spam");
    note()->setPlainText(QStringLiteral("  "));
    ASSERT_TRUE(confirm()->isEnabled());
    clickAt(centreOf(confirm()));
    ASSERT_TRUE(result->done());
    EXPECT_EQ(result->value(), (CommunityModerationReason{QStringLiteral("spam"), std::nullopt}));
}

TEST_F(CommunityModerationReasonSheetTest, TheNoteStopsAtFiveHundredCharactersAndCancelGivesNothing)
{
    auto result = open();
    // 520 characters go in and 500 stay. The character is a single UTF-16 unit, so size() counts
    // characters here.
    note()->setPlainText(QString(520, QChar(u'字')));
    EXPECT_EQ(note()->toPlainText().size(), 500);
    EXPECT_EQ(text("community-moderation-reason-counter"), "500/500");
    clickAt(centreOf(find<QPushButton>("community-moderation-reason-cancel")));
    ASSERT_TRUE(result->done());
    EXPECT_EQ(result->value(), std::nullopt);

    // Escape must end the sheet just as the cancel button does: the task completes, with no reason
    // in it.
    auto escaped = open();
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(escaped->done());
    EXPECT_EQ(escaped->value(), std::nullopt);
}

} // namespace
} // namespace orvat
