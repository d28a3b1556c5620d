/*
 * Drives a tab view with a foldable header through synthetic mouse, wheel, key and focus events
 * and checks the geometry, indices and signals that come back. The fixture's makeView builds a
 * shown view with four list pages, and the page, tab and wheel helpers reach into it. Moves
 * between pages run on the fixture's VirtualClock, so a test triggers a move, advances the clock
 * and only then looks at the result. Wheel travel is split between the header's fold and the
 * list's scroll bar, and several cases follow that split pixel by pixel.
 */
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// One advance by this amount carries a tab move past its end. Tests that need a position part way
// use a shorter step, such as 48 ms.
constexpr auto settle = 240ms; // the 220 ms move and a last frame
constexpr int headerHeight = 120;
constexpr int stripHeight = 44;

// Holds what the page builder and the test bodies share. GoogleTest creates a new fixture for each
// test, so the build counts start empty every time.
class HeaderTabViewTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }

    // Returns a view that is already shown and laid out, so tests can read geometry straight away.
    // The builder lambda captures this fixture, so the view must not outlive it; tests keep the
    // view in a local, which goes first.
    std::unique_ptr<OrvatHeaderTabView> makeView(int initialIndex = 0)
    {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("header"));
        header->setFixedHeight(headerHeight);
        auto *layout = new QVBoxLayout(header);
        backButton = new QPushButton(QStringLiteral("返回"), header);
        layout->addWidget(backButton);
        auto view = std::make_unique<OrvatHeaderTabView>(
            header, labels,
            [this](int index) -> QWidget * {
                // operator[] starts a missing key at 0, so a page that was never asked for has no
                // entry in the map at all.
                ++built[index];
                auto *list = new QListWidget;
                list->setObjectName(QStringLiteral("page_%1").arg(index));
                // Per-pixel mode makes the scroll bar's value a pixel count. With a single step of
                // 20 and 3 lines to a notch, one notch is 60 pixels, the unit behind the numbers
                // in the wheel tests.
                list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
                list->verticalScrollBar()->setSingleStep(20);
                // The list has to be much taller than its page: the tests scroll as far as 360
                // pixels, and a shorter list would stop at its end before that.
                for (int row = 0; row < 80; ++row)
                    list->addItem(QStringLiteral("第 %1 页 第 %2 行").arg(index + 1).arg(row + 1));
                return list;
            },
            initialIndex);
        // Set before any move starts, so that animation time passes only when a test advances the
        // clock.
        view->setClock(&clock);
        view->setStripHeight(stripHeight);
        // The expected numbers depend on this size: the strip is 390 wide, and the last pixel row
        // of the pages is 599.
        view->resize(390, 600);
        view->show();
        test::drainEvents();
        return view;
    }

    // Gives null both for a missing page and for one that is not a list, so a test that is not
    // sure the page exists asserts on the result first.
    QListWidget *page(OrvatHeaderTabView &view, int index)
    {
        return qobject_cast<QListWidget *>(view.pageWidget(index));
    }

    // Finds the button by object name at any depth under the view; null if no tab has that index.
    QAbstractButton *tab(OrvatHeaderTabView &view, int index)
    {
        return view.findChild<QAbstractButton *>(QStringLiteral("orvat_sliding_tab_%1").arg(index));
    }

    // A vertical turn of `notches` (positive: towards the user, content down).
    static void wheel(QWidget *target, int notches)
    {
        const QPointF at(100, 100);
        // Qt counts 120 units of angle delta to a wheel notch. The pixel delta is left empty, so
        // the distance follows from the notches and the bar's single step.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, notches * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the event can live on the stack and the effect
        // can be checked on the next line.
        QApplication::sendEvent(target, &event);
    }

    static int scroll(QListWidget *list) { return list->verticalScrollBar()->value(); }

    // Views keep working with this object by address, so it has to stay alive as long as they do.
    VirtualClock clock;
    const QStringList labels{QStringLiteral("全部"), QStringLiteral("美食"),
                             QStringLiteral("旅行"), QStringLiteral("摄影")};
    // Page index to number of builds. Comparing the whole map also proves which pages were not
    // built.
    std::map<int, int> built;
    // A child of the header, so the pointer is good only while that header lives. Each makeView
    // call replaces it.
    QPushButton *backButton = nullptr;
};

// Resizes the header from outside and makes no call on the view. After the events are drained the
// strip should sit at 160 and the pages at 160 + 44 = 204.
TEST_F(HeaderTabViewTest, AHeaderThatGrowsMovesTheStripAndThePagesWithoutBeingAsked)
{
    auto view = makeView();
    view->header()->setFixedHeight(headerHeight + 40);
    test::drainEvents();

    EXPECT_EQ(view->header()->height(), headerHeight + 40);
    EXPECT_EQ(view->tabStrip()->y(), headerHeight + 40);
    EXPECT_EQ(view->pageView()->geometry().top(), headerHeight + 40 + stripHeight);
}

// Follows one list through a full fold and unfold. Going down, the header takes pixels until 120
// are folded and the list gets the rest; going up, the list gives back its pixels first.
TEST_F(HeaderTabViewTest, ScrollingDownFoldsTheHeaderFirstAndTheStripStaysPinned)
{
    auto view = makeView();
    QListWidget *list = page(*view, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(view->currentScrollArea(), list) << "a scrolling page is its own scroll area";
    EXPECT_EQ(view->tabStrip()->geometry(), QRect(0, headerHeight, 390, stripHeight));
    EXPECT_EQ(view->pageView()->geometry().top(), headerHeight + stripHeight);

    // One notch is 3 lines of 20 pixels: the header takes it, the list stays.
    wheel(list->viewport(), -1);
    EXPECT_EQ(view->headerOffset(), 60);
    EXPECT_EQ(scroll(list), 0);
    EXPECT_EQ(view->header()->y(), -60);
    EXPECT_EQ(view->tabStrip()->y(), headerHeight - 60);
    EXPECT_EQ(view->pageView()->geometry().bottom(), 599) << "the pages grow to the bottom";

    // The next notch folds the last 60 pixels; what is left scrolls the list.
    wheel(list->viewport(), -2);
    EXPECT_EQ(view->headerOffset(), headerHeight);
    EXPECT_EQ(scroll(list), 60);
    EXPECT_EQ(view->tabStrip()->y(), 0) << "the strip stops at the top";
    // The header is fully folded, so all 5 notches go to the list: 60 + 300 = 360.
    wheel(list->viewport(), -5);
    EXPECT_EQ(view->headerOffset(), headerHeight);
    EXPECT_EQ(view->tabStrip()->y(), 0);
    EXPECT_EQ(scroll(list), 360);

    // Up: the list goes back to its top before the header unfolds.
    wheel(list->viewport(), 6);
    // 6 notches are exactly the 360 pixels the list had scrolled, so nothing is left over for the
    // header and it stays folded.
    EXPECT_EQ(scroll(list), 0);
    EXPECT_EQ(view->headerOffset(), headerHeight);
    wheel(list->viewport(), 1);
    EXPECT_EQ(view->headerOffset(), 60);
    // 180 pixels are offered but only 60 are still folded, so the offset must stop at 0 and not go
    // negative.
    wheel(list->viewport(), 3);
    EXPECT_EQ(view->headerOffset(), 0);
    EXPECT_EQ(view->tabStrip()->y(), headerHeight);
}

// The split between header and list must come out the same when the turn arrives at the view and
// not at a list's viewport.
TEST_F(HeaderTabViewTest, AWheelOverTheHeaderFoldsItAndScrollsTheCurrentPage)
{
    auto view = makeView();
    // A real turn over the header or strip reaches the view once they ignore it;
    // a synthetic one does not travel up, so it goes to the view itself.
    wheel(view.get(), -4); // 240 pixels: 120 fold the header, 120 scroll the list
    EXPECT_EQ(view->headerOffset(), headerHeight);
    EXPECT_EQ(scroll(page(*view, 0)), 120);
    wheel(view.get(), 3); // 180 pixels up: the list's 120, then 60 of header
    EXPECT_EQ(scroll(page(*view, 0)), 0);
    EXPECT_EQ(view->headerOffset(), 60);
}

// The fold belongs to the view and the scroll position to each list. Switching tabs must carry the
// first over and leave the second alone.
TEST_F(HeaderTabViewTest, EachTabKeepsItsOwnScrollPositionUnderTheSharedFold)
{
    auto view = makeView();
    wheel(page(*view, 0)->viewport(), -6); // fold 120, scroll 240
    ASSERT_EQ(scroll(page(*view, 0)), 240);

    QTest::mouseClick(tab(*view, 2), Qt::LeftButton);
    clock.advance(settle);
    ASSERT_NE(page(*view, 2), nullptr);
    EXPECT_EQ(view->currentScrollArea(), page(*view, 2));
    EXPECT_EQ(scroll(page(*view, 2)), 0) << "a new tab starts at its top";
    EXPECT_EQ(view->headerOffset(), headerHeight) << "the fold is shared";
    // With the header already folded the whole notch goes to this list: 60 pixels.
    wheel(page(*view, 2)->viewport(), -1);
    EXPECT_EQ(scroll(page(*view, 2)), 60);

    QTest::mouseClick(tab(*view, 0), Qt::LeftButton);
    clock.advance(settle);
    EXPECT_EQ(scroll(page(*view, 0)), 240);
    EXPECT_EQ(scroll(page(*view, 2)), 60);
    // Page 1 is in the map because the move from 0 to 2 slides across it. Page 3 has no entry,
    // since nothing came near it, and returning to 0 builds nothing again.
    EXPECT_EQ(built, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}))
        << "pages are built once, as the move passes them";
}

// Checks the two ways a tab move can end, by reaching its target or by a press that cuts it short,
// and which reason each reports.
TEST_F(HeaderTabViewTest, ATapAnimatesAndReportsOnceWhileAPressStopsOnThePageShown)
{
    auto view = makeView();
    QSignalSpy changed(view.get(), &OrvatHeaderTabView::currentChanged);

    QTest::mouseClick(tab(*view, 3), Qt::LeftButton);
    // The clock has not moved yet: the selection and the current index jump to the target at once,
    // and only the pages lag behind.
    EXPECT_EQ(view->tabStrip()->selectedIndex(), 3);
    EXPECT_EQ(view->currentIndex(), 3);
    EXPECT_TRUE(view->isAnimating());
    clock.advance(settle);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(*view->pageController()->page(), 3.0);
    ASSERT_EQ(changed.count(), 1) << "the pages passed are not reported";
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    EXPECT_EQ(changed.at(0).at(1).value<OrvatTabChange>(), OrvatTabChange::Tap);

    // Back to the first tab; a press on the list part way stops on the page shown.
    changed.clear();
    QTest::mouseClick(tab(*view, 0), Qt::LeftButton);
    clock.advance(48ms);
    const qreal midway = *view->pageController()->page();
    // These bounds make the rounded page 1 or 2. Were it 0 or 3, stopping there could not be told
    // from finishing the move or never starting it.
    ASSERT_GT(midway, 0.5);
    ASSERT_LT(midway, 2.5);
    const int shown = int(std::lround(midway));
    QTest::mousePress(view->pageWidget(shown), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(view->pageWidget(shown), Qt::LeftButton, {}, QPoint(100, 100));
    clock.advance(settle);
    EXPECT_EQ(*view->pageController()->page(), qreal(shown));
    EXPECT_EQ(view->currentIndex(), shown);
    EXPECT_EQ(view->tabStrip()->selectedIndex(), shown);
    // The tap reported its target, 0, as soon as it was made. The press then reports the page it
    // settled on as a second change.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(changed.at(1).at(0).toInt(), shown);
    EXPECT_EQ(changed.at(1).at(1).value<OrvatTabChange>(), OrvatTabChange::Press);

    // Without an animation a press changes nothing.
    changed.clear();
    QTest::mousePress(view->pageWidget(shown), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(view->pageWidget(shown), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(changed.count(), 0);
}

// The pointer travels 280 of the 390 pixels to the left, and the view must still go just one page
// on, from 1 to 2.
TEST_F(HeaderTabViewTest, ASidewaysDragOverTheRowsSwipesOnePage)
{
    auto view = makeView(1);
    QSignalSpy changed(view.get(), &OrvatHeaderTabView::currentChanged);
    // Mouse input over a list lands on its viewport and not on the list widget, so the swipe has
    // to be picked up from there.
    QWidget *rows = page(*view, 1)->viewport();

    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(rows, QPoint(280, 202));
    QTest::mouseMove(rows, QPoint(120, 205));
    QTest::mouseMove(rows, QPoint(20, 205)); // one drag turns one page
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(20, 205));
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 2);
    EXPECT_EQ(view->tabStrip()->selectedIndex(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<OrvatTabChange>(), OrvatTabChange::Swipe);

    // A sideways wheel swipe the other way; a vertical drag turns nothing.
    const QPointF at(100, 100);
    // One notch on the x axis and none on y. A positive x goes back a page, here from 2 to 1.
    QWheelEvent swipe(at, rows->mapToGlobal(at), QPoint(), QPoint(120, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page(*view, 2)->viewport(), &swipe);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);

    // Repeats a 280 pixel drag to the left, which turned the page above, to show that the switch
    // alone stops it.
    view->setSwipeEnabled(false);
    QTest::mousePress(page(*view, 1)->viewport(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(page(*view, 1)->viewport(), QPoint(20, 205));
    QTest::mouseRelease(page(*view, 1)->viewport(), Qt::LeftButton, {}, QPoint(20, 205));
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1) << "swiping is off";
}

// Right and Left give one change each. The second Left comes while the pages still move, but the
// index is already 0, so it adds nothing and the count stays at 2.
TEST_F(HeaderTabViewTest, ArrowKeysOnTheStripChooseTabsUnlessSelectionIsOff)
{
    auto view = makeView();
    QSignalSpy changed(view.get(), &OrvatHeaderTabView::currentChanged);
    view->tabStrip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->tabStrip(), Qt::Key_Right);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);
    QTest::keyClick(view->tabStrip(), Qt::Key_Left);
    QTest::keyClick(view->tabStrip(), Qt::Key_Left); // past the first: ignored
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(changed.count(), 2);

    // Turns off keys and clicks alike; both are tried before the clock advances.
    view->setTabSelectionEnabled(false);
    QTest::keyClick(view->tabStrip(), Qt::Key_Right);
    QTest::mouseClick(tab(*view, 2), Qt::LeftButton);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(changed.count(), 2);
}

// Keyboard focus must not end up on a button that is folded out of sight, so focus entering the
// header brings the fold back to 0.
TEST_F(HeaderTabViewTest, FocusInTheFoldedHeaderUnfoldsItAndTabsReadTheirLabels)
{
    auto view = makeView();
    // 180 pixels: 120 fold the header completely and the list takes 60.
    wheel(page(*view, 0)->viewport(), -3);
    ASSERT_EQ(view->headerOffset(), headerHeight);
    backButton->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(view->headerOffset(), 0);

    for (int i = 0; i < labels.size(); ++i) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(tab(*view, i));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), labels.at(i));
        EXPECT_EQ(iface->state().selected, i == 0) << i;
    }
    // Only the page shown is in the tree: the others are hidden.
    view->setCurrentIndex(2);
    EXPECT_TRUE(page(*view, 2)->isVisible());
    EXPECT_FALSE(page(*view, 0)->isVisible());
}

// Covers swapping the page area for another widget and back, then replacing the whole set of tabs.
// The view starts on index 2, which the new set of two no longer has.
TEST_F(HeaderTabViewTest, NewTabsAndAPlaceholderReplaceThePages)
{
    auto view = makeView(2);
    QSignalSpy changed(view.get(), &OrvatHeaderTabView::currentChanged);
    auto *waiting = new QWidget;
    view->setPlaceholder(waiting);
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_FALSE(view->pageView()->isVisible());
    EXPECT_EQ(waiting->geometry().top(), headerHeight + stripHeight);

    view->setPlaceholder(nullptr);
    // Replacing the tabs must not drop the keyboard focus, which is why it is given to the strip
    // before the call and checked at the end.
    view->tabStrip()->setFocus(Qt::TabFocusReason); // new tabs while the strip has the focus
    view->setTabs({QStringLiteral("全部"), QStringLiteral("音乐")},
                  [](int) -> QWidget * {
                      return new QListWidget;
                  },
                  1);
    test::drainEvents();
    EXPECT_EQ(view->count(), 2);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(view->labels(), (QStringList{QStringLiteral("全部"), QStringLiteral("音乐")}));
    EXPECT_TRUE(view->pageView()->isVisible());
    EXPECT_NE(view->currentScrollArea(), nullptr);
    EXPECT_EQ(changed.count(), 0) << "new tabs are no change of the user's";
    EXPECT_TRUE(view->tabStrip()->hasFocus());
}

} // namespace
} // namespace orvat
