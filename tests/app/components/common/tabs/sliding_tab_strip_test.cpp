/*
 * Checks a tab bar on its own: tab sizes, label widths, badges, the indicator, accessible names,
 * keys and scrolling. The bar wraps a strip that holds the tab buttons and the indicator, and the
 * tests reach those by object name. A selected index places the indicator unless a page controller
 * with an attached page view supplies a position, in which case indicator and label colours follow
 * that position. Choosing a tab by key or click is announced through tabSelected, and the tests
 * answer with setSelectedIndex. Scrolling and page moves depend on a VirtualClock.
 */
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/common/tabs/stable_tab_label.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Searches at any depth, so the root can be the bar or something around it. Gives null past the
// last tab, which one test relies on.
QAbstractButton *tab(QWidget &root, int index)
{
    return root.findChild<QAbstractButton *>(QStringLiteral("orvat_sliding_tab_%1").arg(index));
}

QWidget *indicator(QWidget &root)
{
    return root.findChild<QWidget *>(QStringLiteral("orvat_sliding_tab_indicator"));
}

// Uses the button without a null check, so the index must belong to an existing tab.
StableTabLabel *labelOf(QWidget &root, int index)
{
    return tab(root, index)->findChild<StableTabLabel *>();
}

// Supplies the clock, the usual three labels and a shown bar. Three tabs fit the default width;
// the tests for scrolling bring their own four.
class SlidingTabStripTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }

    // Takes the height from the size hint, since it depends on the layout, and leaves only the
    // width to the test. Events are drained so that the tab geometry is final on return.
    std::unique_ptr<OrvatSecondaryTabBar> makeBar(const QStringList &labels, int selected,
                                                  OrvatTabBarLayout layout, int width = 390)
    {
        auto bar = std::make_unique<OrvatSecondaryTabBar>(labels, selected, nullptr, layout);
        bar->setClock(&clock);
        bar->resize(width, bar->sizeHint().height());
        bar->show();
        test::drainEvents();
        return bar;
    }

    VirtualClock clock;
    const QStringList three{QStringLiteral("全部"), QStringLiteral("待付款"),
                            QStringLiteral("已完成")};
};

// Screen readers meet the tabs in two ways: each button has its label as its name, while the
// strip, which takes the keyboard focus, has to change its own name along with the selection.
TEST_F(SlidingTabStripTest, TabsCarryTheirKeysAndLabelsAsAccessibleNames)
{
    auto bar = makeBar(three, 0, OrvatTabBarLayout::Compact);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(tab(*bar, i), nullptr);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(tab(*bar, i));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), three.at(i));
    }
    // Indices run from 0 to 2, so a fourth tab must not exist.
    EXPECT_EQ(tab(*bar, 3), nullptr);
    EXPECT_NE(indicator(*bar), nullptr);
    // The strip, the one focus stop, reads as the selected tab.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->strip())->text(QAccessible::Name),
              three.at(0));
    bar->setSelectedIndex(2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->strip())->text(QAccessible::Name),
              three.at(2));
}

// Compares the static stripHeight with what a real bar reports. The expanded layout grows with the
// text above a floor of 44, while the compact one is 48 at both scales.
TEST_F(SlidingTabStripTest, HeightFollowsTheLayoutAndTextScale)
{
    struct Case
    {
        OrvatTabBarLayout layout;
        qreal textScale;
        int expectedStripHeight;
    };
    const Case cases[] = {
        {OrvatTabBarLayout::Expanded, 1.0, 44}, // 14 × 1.4 + 16 = 35.6, below the floor
        {OrvatTabBarLayout::Expanded, 1.3, 44}, // 41.48
        {OrvatTabBarLayout::Expanded, 2.0, 56}, // 55.2, rounded up to whole pixels
        {OrvatTabBarLayout::Compact, 1.0, 48},  {OrvatTabBarLayout::Compact, 2.0, 48},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " at " << c.textScale);
        OrvatSecondaryTabBar bar(three, 0, nullptr, c.layout);
        // Changes the scale of a finished bar. No events are drained before the checks, so hint
        // and height must both be updated within this call.
        bar.setTextScale(c.textScale);
        EXPECT_EQ(OrvatSecondaryTabBar::stripHeight(c.layout, c.textScale), c.expectedStripHeight);
        // The bar is one pixel taller than its strip.
        EXPECT_EQ(bar.sizeHint().height(), c.expectedStripHeight + 1);
        EXPECT_EQ(bar.height(), c.expectedStripHeight + 1);
    }
}

// Expanded tabs fill the width between two margins of 16 and touch each other, while the indicator
// keeps a fixed size of 24 by 2 at the bottom edge.
TEST_F(SlidingTabStripTest, ExpandedTabsShareTheWidthWithANarrowIndicator)
{
    auto bar = makeBar(three, 1, OrvatTabBarLayout::Expanded, 390);
    // 358 pixels for three tabs is 119.33 each. Widgets have whole widths, hence the tolerance of
    // one pixel.
    const int available = 390 - 2 * 16;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(tab(*bar, i)->width(), available / 3.0, 1.0);
    EXPECT_EQ(tab(*bar, 0)->x(), 16);
    // QRect::right() is the last column inside the rectangle, not the one after it, so 1 is added
    // to get where the next tab starts.
    EXPECT_EQ(tab(*bar, 1)->x(), tab(*bar, 0)->geometry().right() + 1) << "no gap";
    const QRectF rect = bar->strip()->indicatorRect();
    EXPECT_DOUBLE_EQ(rect.width(), 24);
    EXPECT_DOUBLE_EQ(rect.height(), 2);
    // An integer QRect rounds its centre down: a tab 119 wide at x = 16 gives 75, while its real
    // middle is 75.5. The half pixel makes up for that.
    EXPECT_NEAR(rect.center().x(), tab(*bar, 1)->geometry().center().x() + 0.5, 1.0);
    EXPECT_DOUBLE_EQ(rect.bottom(), bar->strip()->height());
}

// With three tabs the widest label sets the width of all of them. The labels differ in length so
// that uniform widths cannot come about by chance.
TEST_F(SlidingTabStripTest, CompactTabsAreUniformAtLeastEightyWideWithGaps)
{
    auto bar = makeBar({QStringLiteral("动态"), QStringLiteral("收藏的社区"), QStringLiteral("赞")},
                       0, OrvatTabBarLayout::Compact);
    const int width0 = tab(*bar, 0)->width();
    EXPECT_GE(width0, 80);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(tab(*bar, i)->width(), width0);
        // Takes the pixels strictly between two neighbours: x of the right one, less the last
        // column of the left one, less 1.
        EXPECT_EQ(tab(*bar, i)->x() - tab(*bar, i - 1)->geometry().right() - 1, 24);
    }
    // The indicator is as wide as the selected label.
    const qreal labelWidth = QFontMetricsF(tab(*bar, 0)->findChild<StableTabLabel *>()->font())
                                 .horizontalAdvance(QStringLiteral("动态"));
    // Tabs are at least 80 wide and the label is only two characters, so an indicator as wide as
    // the tab would fail the second check.
    EXPECT_GT(bar->strip()->indicatorRect().width(), 20);
    EXPECT_LE(bar->strip()->indicatorRect().width(), labelWidth + 4);
}

// The cases run in order on one bar, and 0 comes last to show that removing a badge clears the
// description and gives the tab its old width back.
TEST_F(SlidingTabStripTest, ABadgeSitsBesideItsLabelInsideTheTabAndIsAnnounced)
{
    const QStringList two{QStringLiteral("聊天"), QStringLiteral("好友")};
    auto bar = makeBar(two, 0, OrvatTabBarLayout::Compact);
    // Width before any badge, for the comparison in the case with count 0.
    const int plain = tab(*bar, 1)->width();
    const struct
    {
        int count;
        QString description;
    } cases[] = {
        {3, QStringLiteral("3条未读")},
        {120, QStringLiteral("99+条未读")},
        {0, QString()},
    };
    for (const auto &c : cases) {
        bar->strip()->setBadge(1, c.count);
        test::drainEvents();
        EXPECT_EQ(tab(*bar, 1)->accessibleDescription(), c.description) << c.count;
        const QRect label = labelOf(*bar, 1)->geometry();
        // The label and the badge beside it both lie inside the tab.
        EXPECT_GE(label.left(), 0) << c.count;
        if (c.count > 0)
            EXPECT_GT(tab(*bar, 1)->width() - label.right(), 16) << c.count;
        else
            EXPECT_EQ(tab(*bar, 1)->width(), plain);
    }
    EXPECT_TRUE(tab(*bar, 0)->accessibleDescription().isEmpty()) << "only the badged tab";
    bar->strip()->setBadge(7, 5); // no such tab: nothing happens
}

// Bold text is usually wider than regular text. Each tab must therefore reserve its bold width
// from the start, or its neighbours would jump on every selection.
TEST_F(SlidingTabStripTest, TurningBoldDoesNotShiftAnyTab)
{
    const QStringList labels{QStringLiteral("Photos"), QStringLiteral("Wide label"),
                             QStringLiteral("mmmm"), QStringLiteral("iiii")};
    // Scrolling a tab into view would move the geometry as well, so the bar has to be wide enough
    // to show all four.
    auto bar = makeBar(labels, 0, OrvatTabBarLayout::Compact, 800);
    std::vector<QRect> before;
    std::vector<QRect> labelsBefore;
    for (int i = 0; i < 4; ++i) {
        before.push_back(tab(*bar, i)->geometry());
        labelsBefore.push_back(labelOf(*bar, i)->geometry());
    }
    // Tab 0 was bold when the rectangles were recorded and is regular in every round, so both
    // directions of the change are covered.
    for (int selected = 1; selected < 4; ++selected) {
        bar->setSelectedIndex(selected);
        test::drainEvents();
        EXPECT_EQ(labelOf(*bar, selected)->weight(), 700);
        EXPECT_EQ(labelOf(*bar, 0)->weight(), 500);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tab(*bar, i)->geometry(), before[size_t(i)]) << "tab " << i;
            EXPECT_EQ(labelOf(*bar, i)->geometry(), labelsBefore[size_t(i)]) << "label " << i;
        }
    }
}

// The stable width is the larger of two limits. At 14 pixels an em, iiii needs at least 4 × 14 =
// 56 although its glyphs are narrow, and three characters at scale 2 need 3 × 28 = 84.
TEST_F(SlidingTabStripTest, StableLabelIsAsWideAsItsBoldLayoutAndAtLeastOneEmPerCharacter)
{
    struct Case
    {
        QString label;
        qreal scale;
    };
    const Case cases[] = {{QStringLiteral("iiii"), 1.0},
                          {QStringLiteral("WWWW"), 1.0},
                          {QStringLiteral("待付款"), 1.0},
                          {QStringLiteral("待付款"), 2.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const QSize size = StableTabLabel::stableSize(c.label, 14, c.scale);
        const QFont bold = orvatFont(14 * c.scale, 700);
        // The small slack absorbs rounding in the floating-point advance.
        EXPECT_GE(size.width(), QFontMetricsF(bold).horizontalAdvance(c.label) - 0.01);
        EXPECT_GE(size.width(), int(c.label.size()) * bold.pixelSize());
        EXPECT_EQ(size.height(), int(std::ceil(QFontMetricsF(bold).height())));
    }
}

// Moves the controller first in a jump and then in an animation, and never touches the bar's
// selected index, so what the bar shows can only come from the position.
TEST_F(SlidingTabStripTest, IndicatorAndColoursFollowThePageController)
{
    OrvatPageController controller;
    // A page view must be attached for the position to count; a bare view is enough.
    QWidget host;
    // Lives on the stack although it has a parent. It is declared after host and so is destroyed
    // first, which takes it off the parent's list before host deletes its children.
    OrvatPageView pages(
        3, [](int) { return new QWidget; }, &controller, &host);
    auto bar = makeBar(three, 0, OrvatTabBarLayout::Expanded);
    bar->setPageController(&controller);

    // Adds half a pixel because the integer centre is rounded down.
    const auto centreOf = [&](int i) { return tab(*bar, i)->geometry().center().x() + 0.5; };
    controller.jumpToPage(1);
    EXPECT_NEAR(bar->strip()->indicatorRect().center().x(), centreOf(1), 1.0);
    EXPECT_EQ(labelOf(*bar, 1)->color(), OrvatColors::brand);
    EXPECT_EQ(labelOf(*bar, 0)->color(), OrvatColors::secondaryText);

    // Halfway between the second and third tab.
    controller.setClock(&clock);
    // A linear curve makes the expected position plain arithmetic: 96 / 200 = 0.48, added to page
    // 1.
    controller.animateToPage(2, 200ms, QEasingCurve(QEasingCurve::Linear));
    clock.advance(96ms); // six frames of 16 ms: 0.48 of the way
    const qreal position = *controller.page();
    EXPECT_NEAR(position, 1.48, 0.001);
    EXPECT_NEAR(bar->strip()->indicatorRect().center().x(),
                centreOf(1) + (centreOf(2) - centreOf(1)) * 0.48, 1.0);
    const QColor mid = labelOf(*bar, 2)->color();
    EXPECT_NE(mid, OrvatColors::brand);
    EXPECT_NE(mid, OrvatColors::secondaryText);
    // The label's colour is mixed by how near the position is to its tab: 0.48 of the way there
    // gives 0.48 of the brand colour.
    EXPECT_EQ(mid, OrvatColors::lerp(OrvatColors::secondaryText, OrvatColors::brand, 0.48));

    // 296 ms in all, well beyond the 200 ms of the move, so it ends exactly on page 2.
    clock.advance(200ms);
    EXPECT_EQ(*controller.page(), 2.0);
    EXPECT_NEAR(bar->strip()->indicatorRect().center().x(), centreOf(2), 1.0);
    EXPECT_EQ(labelOf(*bar, 2)->color(), OrvatColors::brand);
}

// The controller's initial page 2 and the selected index 1 differ on purpose of the check: with no
// view attached page() is empty, and the indicator must stand at 1.
TEST_F(SlidingTabStripTest, WithoutAnAttachedViewTheSelectedIndexPlacesTheIndicator)
{
    OrvatPageController detached(2);
    auto bar = makeBar(three, 1, OrvatTabBarLayout::Expanded);
    bar->setPageController(&detached);
    EXPECT_FALSE(detached.page().has_value());
    EXPECT_DOUBLE_EQ(bar->strip()->currentPosition(), 1.0);
    EXPECT_NEAR(bar->strip()->indicatorRect().center().x(),
                tab(*bar, 1)->geometry().center().x() + 0.5, 1.0);
}

// The strip reports a wish and the test plays the owner by setting the index afterwards. Setting
// it emits nothing, which is why the count is still 2 after End and both calls.
TEST_F(SlidingTabStripTest, ArrowKeysHomeAndEndAskForNeighbouringTabs)
{
    auto bar = makeBar(three, 0, OrvatTabBarLayout::Compact);
    QSignalSpy selected(bar.get(), &OrvatSecondaryTabBar::tabSelected);
    auto *strip = bar->strip();
    strip->setFocus(Qt::TabFocusReason);

    // At either end a key must stay silent. It neither wraps round nor reports the current tab
    // again.
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(selected.count(), 0) << "nothing before the first tab";
    QTest::keyClick(strip, Qt::Key_Right);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).toInt(), 1);

    bar->setSelectedIndex(1);
    QTest::keyClick(strip, Qt::Key_End);
    EXPECT_EQ(selected.last().at(0).toInt(), 2);
    bar->setSelectedIndex(2);
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(selected.count(), 2) << "nothing after the last tab";
    QTest::keyClick(strip, Qt::Key_Home);
    EXPECT_EQ(selected.last().at(0).toInt(), 0);

    // A click goes to a button inside the strip, yet the focus must end up on the strip itself.
    QTest::mouseClick(tab(*bar, 1), Qt::LeftButton);
    EXPECT_EQ(selected.last().at(0).toInt(), 1);
    EXPECT_TRUE(strip->hasFocus()) << "a click focuses the strip for the arrow keys";
}

// With four tabs each takes the width of its own label, though at least 80, and the row may be
// wider than the bar. Selecting a tab then scrolls the row over time.
TEST_F(SlidingTabStripTest, FourTabsUseNaturalWidthsAndScrollTheSelectedOneIntoView)
{
    const QStringList four{QStringLiteral("推荐"), QStringLiteral("附近的活动"),
                           QStringLiteral("关注的创作者"), QStringLiteral("历史记录")};
    auto bar = makeBar(four, 0, OrvatTabBarLayout::Compact, 360);
    auto *strip = bar->strip();
    EXPECT_NE(tab(*bar, 0)->width(), tab(*bar, 2)->width()) << "natural widths";
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(tab(*bar, i)->width(), 80);
    // Everything below needs a row that overflows; otherwise there would be nothing to scroll.
    ASSERT_GT(strip->contentWidth(), strip->width());
    EXPECT_EQ(strip->scrollOffset(), 0);

    bar->setSelectedIndex(3);
    test::drainEvents();
    // One frame more than the reveal takes, so the scroll has come to rest.
    clock.advance(OrvatSlidingTabStrip::revealDuration + 16ms);
    const QRect last = strip->tabRect(3);
    EXPECT_GE(last.left(), 0);
    // right() is inclusive, so the last visible column is width - 1.
    EXPECT_LE(last.right(), strip->width() - 1);
    EXPECT_EQ(strip->scrollOffset(), strip->contentWidth() - strip->width())
        << "the last tab cannot be centred, so the strip scrolls to its end";

    test::saveSnapshots(*bar, QStringLiteral("tab_bar_scrolled"));

    bar->setSelectedIndex(0);
    test::drainEvents();
    clock.advance(OrvatSlidingTabStrip::revealDuration / 2);
    EXPECT_GT(strip->scrollOffset(), 0) << "still moving";
    // Half the duration has passed already, so one more full duration is sure to reach the end.
    clock.advance(OrvatSlidingTabStrip::revealDuration);
    EXPECT_EQ(strip->scrollOffset(), 0);
}

// Puts five bars with different layouts, scripts, scales and focus into one picture and checks one
// pixel of it.
TEST_F(SlidingTabStripTest, RendersCleanly)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *compact = new OrvatSecondaryTabBar(three, 1, nullptr, OrvatTabBarLayout::Compact);
    auto *expanded = new OrvatSecondaryTabBar({QStringLiteral("帖子"), QStringLiteral("评论")}, 0,
                                              nullptr, OrvatTabBarLayout::Expanded);
    auto *latin = new OrvatSecondaryTabBar(
        {QStringLiteral("All"), QStringLiteral("Unpaid"), QStringLiteral("Done")}, 2, nullptr,
        OrvatTabBarLayout::Compact);
    auto *large = new OrvatSecondaryTabBar({QStringLiteral("帖子"), QStringLiteral("评论")}, 1,
                                           nullptr, OrvatTabBarLayout::Expanded);
    large->setTextScale(2.0);
    auto *focused = new OrvatSecondaryTabBar(three, 0, nullptr, OrvatTabBarLayout::Compact);
    for (auto *bar : {compact, expanded, latin, large, focused}) {
        bar->setClock(&clock);
        // The bars are created without a parent; adding them to the layout makes them children of
        // page, which then deletes them.
        layout->addWidget(bar);
    }
    layout->addStretch();
    // Bar heights are the strip plus one pixel: 49 for compact, 45 for expanded and 57 for
    // expanded at scale 2. With five spaces of 12 that makes 249 + 60 = 309.
    page.resize(390, 49 + 45 + 49 + 57 + 49 + 5 * 12);
    page.show();
    // A widget gets the keyboard focus only in an active window, so this comes before setFocus,
    // with the events drained in between.
    page.activateWindow();
    test::drainEvents();
    focused->strip()->setFocus(Qt::TabFocusReason);
    test::drainEvents();

    const QImage image = test::renderWidget(page, 2);
    // The indicator under the selected compact tab is brand green.
    const QRectF ind = compact->strip()->indicatorRect();
    // The image has two pixels to each widget pixel, so positions are doubled, and the extra 1
    // steps inside the indicator's top edge. Strip coordinates serve as page coordinates because
    // this bar is first in a layout without margins.
    EXPECT_EQ(image.pixelColor(int(ind.center().x() * 2), int(ind.top() * 2) + 1),
              OrvatColors::brand);
    test::saveSnapshots(page, QStringLiteral("tab_bars"));
}

} // namespace
} // namespace orvat
