/*
 * Drives the tab row through real clicks, accessible presses and a virtual clock, and checks
 * selection, chip sizes and scrolling. A click only emits selected(); the test then plays the
 * owner and passes the new index through setLabels, which moves the selection and starts the
 * scroll. That scroll begins on the next event-loop turn and is animated, so positions are read
 * after settleReveal().
 */
#include "app/components/home/industry_tabs.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

const QStringList kLabels{
    QStringLiteral("推荐"),     QStringLiteral("旅行"),   QStringLiteral("美食"),
    QStringLiteral("摄影"),     QStringLiteral("户外运动"), QStringLiteral("读书"),
    QStringLiteral("音乐"),     QStringLiteral("手工"),   QStringLiteral("城市漫步"),
    QStringLiteral("宠物"),
};

class IndustryTabsTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        tabs = std::make_unique<IndustryTabs>();
        // A non-owning pointer to the fixture's clock, so the scroll animation moves only when a
        // test advances the time.
        tabs->setClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        tabs->resize(320, tabs->sizeHint().height());
        tabs->show();
        picked = std::make_unique<QSignalSpy>(tabs.get(), &IndustryTabs::selected);
    }
    void TearDown() override
    {
        // The spy goes before the tabs it watches, and the last settle runs what their destruction
        // leaves queued.
        picked.reset();
        tabs.reset();
        settle();
    }
    int scrolled() const { return tabs->scrollArea()->horizontalScrollBar()->value(); }
    // First lets the queued reveal start, then moves the clock past the end of its animation.
    // Advancing without the settle would leave no animation to advance.
    void settleReveal()
    {
        settle();
        advance(200ms);
    }

    std::unique_ptr<IndustryTabs> tabs;
    std::unique_ptr<QSignalSpy> picked;
};

TEST_F(IndustryTabsTest, TappingAnyChipCallsBackAlsoTheSelectedOne)
{
    tabs->setLabels(kLabels, 1);
    settleReveal();
    QTest::mouseClick(tabs->chip(1), Qt::LeftButton);
    QTest::mouseClick(tabs->chip(2), Qt::LeftButton);
    ASSERT_EQ(picked->count(), 2);
    EXPECT_EQ(picked->at(0).at(0).toInt(), 1);
    EXPECT_EQ(picked->at(1).at(0).toInt(), 2);
    // The owner decides: until it passes a new index the old one stays selected.
    EXPECT_TRUE(tabs->chip(1)->selectedLook());
    // Both the drawn look and the checked state are tested, since a click on a checkable button
    // could change the one without the other.
    EXPECT_FALSE(tabs->chip(2)->selectedLook());
    EXPECT_TRUE(tabs->chip(1)->isChecked());
    EXPECT_FALSE(tabs->chip(2)->isChecked());

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(tabs->chip(1));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("旅行"));
    EXPECT_TRUE(face->state().selected) << "a tab is selected, not ticked";
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(picked->count(), 3);
    EXPECT_EQ(picked->at(2).at(0).toInt(), 1);
    EXPECT_TRUE(tabs->chip(1)->isChecked()) << "a press never unticks the selected chip";
}

TEST_F(IndustryTabsTest, ChipsKeepTheirSizeWhenTheSelectionMoves)
{
    tabs->setLabels(kLabels, 0);
    settleReveal();
    QList<QSize> before;
    for (int i = 0; i < tabs->chipCount(); ++i)
        before.append(tabs->chip(i)->size());
    // The same labels with another index, so a difference in size could come only from the
    // selection.
    tabs->setLabels(kLabels, 4);
    settleReveal();
    for (int i = 0; i < tabs->chipCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs->chip(i)->size(), before[i]);
        EXPECT_GE(tabs->chip(i)->height(), 32);
    }
    // right() is the last column of the chip, hence the extra 1: a chip covering 0 to 59 followed
    // by one at 68 leaves 68 - 59 - 1 = 8 pixels.
    EXPECT_EQ(tabs->chip(1)->x() - tabs->chip(0)->geometry().right() - 1, IndustryTabs::chipGap);
}

TEST_F(IndustryTabsTest, TheSelectedChipComesIntoViewCentredAndTheFirstToTheStart)
{
    tabs->setLabels(kLabels, 7);
    EXPECT_EQ(scrolled(), 0) << "not before the next turn";
    settle();
    // Short of the animation's length on purpose, so that the offset read next lies strictly
    // between 0 and the target.
    advance(90ms);
    const int halfway = scrolled();
    advance(200ms);
    const int target = tabs->revealOffset();
    EXPECT_GT(target, 0);
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, target) << "animated";
    EXPECT_EQ(scrolled(), target);
    const QRect chip = tabs->chip(7)->geometry();
    // Chip geometry is in the coordinates of the scrolled content; taking off the scroll offset
    // gives the place in the viewport. The tolerance of 2 absorbs integer halving.
    const int centre = chip.center().x() - scrolled();
    EXPECT_NEAR(centre, tabs->scrollArea()->viewport()->width() / 2, 2);

    // The last chips cannot be centred: the row stops at its end.
    tabs->setLabels(kLabels, 9);
    settleReveal();
    EXPECT_EQ(scrolled(), tabs->scrollArea()->horizontalScrollBar()->maximum());

    // A tap on the first chip brings the row back to its start.
    QTest::mouseClick(tabs->chip(0), Qt::LeftButton);
    // The click alone does not move the selection, so the new index is passed in as the owner
    // would do it.
    tabs->setLabels(kLabels, 0);
    settleReveal();
    EXPECT_EQ(scrolled(), 0);
}

} // namespace
} // namespace orvat
