/*
 * Checks the secondary app bar and its text actions as shown widgets: the back signal, the 53-high
 * layout with a centred title, eliding, and mouse and key input on a trailing action. The
 * behaviour tests build a bar, add an action where they need one and call showAt, so layout has
 * run before geometry is read or input is sent. Signal counts add up within a test, so an expected
 * count includes the earlier steps. The last test stacks three bars on one page, checks two pixels
 * and saves snapshots.
 */
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/constants/orvat_colors.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Gives an empty string when Qt has no accessible interface for the widget, so that case fails as
// a plain name mismatch.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

class SecondaryAppBarTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }

    // Only the width is the test's choice; the height is the widget's own size hint. Draining
    // events lets pending show and layout work finish before the caller measures anything.
    void showAt(QWidget &widget, int width)
    {
        widget.resize(width, widget.sizeHint().height());
        widget.show();
        test::drainEvents();
    }

    // Depends on the label's object name: if the bar renames it, this returns null.
    QLabel *title(OrvatSecondaryAppBar &bar)
    {
        return bar.findChild<QLabel *>(QStringLiteral("orvat_app_bar_title"));
    }
};

TEST_F(SecondaryAppBarTest, BackButtonRequestsBackByMouseAndKeyboard)
{
    OrvatSecondaryAppBar bar(QStringLiteral("编辑资料"));
    showAt(bar, 390);
    QSignalSpy back(&bar, &OrvatSecondaryAppBar::backRequested);

    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);

    bar.backButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar.backButton(), Qt::Key_Return);
    QTest::keyClick(bar.backButton(), Qt::Key_Space);
    // One click, then Return, then Space: 1 + 1 + 1 = 3.
    EXPECT_EQ(back.count(), 3);

    EXPECT_EQ(accessibleName(bar.backButton()), QStringLiteral("返回"));
    EXPECT_EQ(bar.backButton()->toolTip(), QStringLiteral("返回"));
    EXPECT_EQ(bar.backButton()->objectName(), QStringLiteral("orvat_app_bar_back"));
}

TEST_F(SecondaryAppBarTest, IsFiftyThreeHighWithTheTitleCentredOverTheWholeBar)
{
    OrvatSecondaryAppBar bar(QStringLiteral("设置"));
    // A long action makes the right side much wider than the back button's side, so a title
    // centred only in the space left over would miss the middle of the bar.
    auto *save = new OrvatAppBarTextAction(QStringLiteral("保存全部内容"));
    bar.addTrailingWidget(save);
    showAt(bar, 390);

    EXPECT_EQ(bar.sizeHint().height(), 53);
    EXPECT_EQ(bar.height(), 53);
    QLabel *label = title(bar);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("设置"));
    // QRect::center() works in whole pixels: a rect spanning 0 to 389 has its centre at 194, while
    // half the width of 390 is 195. Hence the tolerance of 1.
    EXPECT_NEAR(label->geometry().center().x(), bar.width() / 2.0, 1.0);
    // The action's position is mapped into the bar first, so the comparison holds even if the
    // action sits inside a nested container.
    EXPECT_FALSE(label->geometry().intersects(QRect(save->mapTo(&bar, QPoint()), save->size())));
    EXPECT_FALSE(label->geometry().intersects(bar.backButton()->geometry()));
    EXPECT_EQ(label->font().pixelSize(), 17);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
}

TEST_F(SecondaryAppBarTest, ALongTitleIsElidedAndKeepsItsFullTextAsTooltip)
{
    const QString longTitle =
        QStringLiteral("这是一个非常非常长的页面标题，用来检查省略号是否正确显示");
    OrvatSecondaryAppBar bar(longTitle);
    showAt(bar, 320);
    QLabel *label = title(bar);
    // The label holds the shortened text, ending in U+2026, while bar.title() still returns the
    // full one. Read the title from the bar, not from the label.
    EXPECT_NE(label->text(), longTitle);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip(), longTitle);
    EXPECT_EQ(bar.title(), longTitle);

    // A title that fits must also clear the tooltip, or the previous long title would still pop
    // up.
    bar.setTitle(QStringLiteral("短标题"));
    EXPECT_EQ(label->text(), QStringLiteral("短标题"));
    EXPECT_TRUE(label->toolTip().isEmpty());
}

TEST_F(SecondaryAppBarTest, TextActionFiresOnlyWhileEnabled)
{
    OrvatSecondaryAppBar bar(QStringLiteral("发布动态"));
    auto *publish = new OrvatAppBarTextAction(QStringLiteral("发布"));
    bar.addTrailingWidget(publish);
    showAt(bar, 390);
    QSignalSpy pressed(publish, &QAbstractButton::clicked);

    EXPECT_EQ(accessibleName(publish), QStringLiteral("发布"));
    // The widget's width includes the trailing space: at least 48 of button plus 8 of space, 56 in
    // all.
    EXPECT_GE(publish->width(), 48 + 8);
    EXPECT_GE(publish->height(), 44);
    // The 8 of space after the button is not part of it.
    EXPECT_EQ(publish->mapTo(&bar, QPoint(publish->width() - 1, 0)).x(), bar.width() - 1);

    QTest::mouseClick(publish, Qt::LeftButton, {}, QPoint(10, 22));
    EXPECT_EQ(pressed.count(), 1);
    // Two pixels from the right edge is still inside the widget, so the click does reach it; the
    // action itself has to ignore it.
    QTest::mouseClick(publish, Qt::LeftButton, {}, QPoint(publish->width() - 2, 22));
    EXPECT_EQ(pressed.count(), 1) << "a click in the trailing space";

    publish->setEnabled(false);
    QTest::mouseClick(publish, Qt::LeftButton, {}, QPoint(10, 22));
    publish->setFocus(Qt::TabFocusReason);
    QTest::keyClick(publish, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);

    publish->setEnabled(true);
    // Focus is requested again because a disabled widget does not hold it.
    publish->setFocus(Qt::TabFocusReason);
    QTest::keyClick(publish, Qt::Key_Enter);
    QTest::keyClick(publish, Qt::Key_Space);
    // The count was still 1 after the disabled attempts; Enter and Space add one each.
    EXPECT_EQ(pressed.count(), 3);
}

TEST_F(SecondaryAppBarTest, ATitleMakesRoomWhenAnActionGrows)
{
    OrvatSecondaryAppBar bar(QStringLiteral("一个比较长的标题文字"));
    auto *action = new OrvatAppBarTextAction(QStringLiteral("存"));
    bar.addTrailingWidget(action);
    showAt(bar, 300);
    // Nothing resizes the bar here. The title can give way only if the action's new size makes the
    // bar lay itself out again, which the drained events allow to happen.
    action->setText(QStringLiteral("保存并发布到社区"));
    test::drainEvents();
    EXPECT_FALSE(
        title(bar)->geometry().intersects(QRect(action->mapTo(&bar, QPoint()), action->size())));
}

TEST_F(SecondaryAppBarTest, RendersCleanly)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *plain = new OrvatSecondaryAppBar(QStringLiteral("编辑资料"));
    auto *withActions = new OrvatSecondaryAppBar(QStringLiteral("发布动态"));
    auto *disabled = new OrvatAppBarTextAction(QStringLiteral("草稿"));
    disabled->setEnabled(false);
    withActions->addTrailingWidget(disabled);
    withActions->addTrailingWidget(new OrvatAppBarTextAction(QStringLiteral("发布")));
    auto *elided =
        new OrvatSecondaryAppBar(QStringLiteral("Sorvane 社区公约与内容规范（2024 修订版）说明"));
    elided->addTrailingWidget(new OrvatAppBarTextAction(QStringLiteral("完成")));
    layout->addWidget(plain);
    layout->addWidget(withActions);
    layout->addWidget(elided);
    // The stretch takes the spare height, so the bars are not pulled taller than 53.
    layout->addStretch();
    // Three bars, two gaps and 12 left below: 159 + 24 + 12 = 195.
    page.resize(390, 3 * 53 + 2 * 12 + 12);
    page.show();
    test::drainEvents();

    // At scale 2 each logical pixel covers two image pixels. Image row 52 * 2 + 1 = 105 is the
    // lower half of logical row 52, the last of the bar's 53 rows, where the divider lies.
    const QImage image = test::renderWidget(page, 2);
    // The bar is white, the divider under it the line colour.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 52 * 2 + 1), OrvatColors::outline);
    test::saveSnapshots(page, QStringLiteral("secondary_app_bar"));
}

} // namespace
} // namespace orvat
