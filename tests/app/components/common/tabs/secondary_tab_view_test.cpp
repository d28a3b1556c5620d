/*
 * Checks a tab bar and a sliding page view that are tied together by a page controller, whether
 * the view made that controller or was given it. Clicks, keys, drags and wheel swipes all end as a
 * page position on the controller, which the tests read while a move runs and after it. Time comes
 * from a VirtualClock: a move gets nowhere until the clock is advanced. The later cases turn to
 * lifetime, that is, which object may go first and what must not be announced or built while it
 * goes.
 */
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Frames come every 16 ms, so a 220 ms move ends on the 14th, at 224 ms. 240 ms is one frame more.
constexpr auto settle = 240ms; // the 220 ms move and a last frame

// Supplies the clock, four labels and a count of page builds to each test.
class SecondaryTabViewTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }

    // With a null controller the view creates and owns one. A controller passed in stays the
    // caller's and must outlive the view, and its page takes the place of initialIndex.
    std::unique_ptr<OrvatSecondaryTabView> makeView(int initialIndex = 0,
                                                    OrvatPageController *controller = nullptr)
    {
        auto view = std::make_unique<OrvatSecondaryTabView>(
            labels,
            [this](int index) {
                // Counting in the builder shows both that pages are built late and that they are
                // not built twice.
                ++built[index];
                auto *page = new QLabel(QStringLiteral("第 %1 页").arg(index + 1));
                page->setObjectName(QStringLiteral("page_%1").arg(index));
                page->setAlignment(Qt::AlignCenter);
                return page;
            },
            initialIndex, controller);
        view->setClock(&clock);
        // The drag test divides by this width to turn pixels into a page position.
        view->resize(390, 500);
        view->show();
        test::drainEvents();
        return view;
    }

    // Several tests use the result without a null check, so ask only for pages that have been in
    // view.
    QWidget *page(OrvatSecondaryTabView &view, int index)
    {
        return view.pageView()->pageWidget(index);
    }

    QAbstractButton *tab(OrvatSecondaryTabView &view, int index)
    {
        return view.findChild<QAbstractButton *>(QStringLiteral("orvat_sliding_tab_%1").arg(index));
    }

    VirtualClock clock;
    const QStringList labels{QStringLiteral("新的朋友"), QStringLiteral("群邀请"),
                             QStringLiteral("已处理"), QStringLiteral("黑名单")};
    std::map<int, int> built;
};

// Only page 2 is built: its neighbours 1 and 3 wait until a move brings them in. At rest the page
// fills the page view exactly, with no slide left over.
TEST_F(SecondaryTabViewTest, StartsOnTheInitialPageAndBuildsOnlyWhatIsInView)
{
    auto view = makeView(2);
    EXPECT_EQ(view->currentIndex(), 2);
    EXPECT_EQ(view->tabBar()->selectedIndex(), 2);
    EXPECT_TRUE(view->ownsPageController());
    EXPECT_EQ(built, (std::map<int, int>{{2, 1}}));
    ASSERT_NE(page(*view, 2), nullptr);
    EXPECT_EQ(page(*view, 2)->geometry(), view->pageView()->rect());
}

// The bar's selection changes with the click, while the position takes the whole move to arrive.
// Pages 1 and 2 slide past on the way from 0 to 3 and must not be reported.
TEST_F(SecondaryTabViewTest, ClickingATabAnimatesThePagesThereAndReportsOneChange)
{
    auto view = makeView();
    QSignalSpy changed(view.get(), &OrvatSecondaryTabView::currentChanged);

    QTest::mouseClick(tab(*view, 3), Qt::LeftButton);
    EXPECT_EQ(view->tabBar()->selectedIndex(), 3) << "the label turns bold at once";
    // Half the duration. An ease-out move is more than half way by then, so the position is over
    // 1.5 of 3 but not yet there.
    clock.advance(110ms);
    const qreal midway = *view->pageController()->page();
    EXPECT_GT(midway, 1.5);
    EXPECT_LT(midway, 3.0);
    clock.advance(settle);
    EXPECT_EQ(*view->pageController()->page(), 3.0);
    EXPECT_EQ(view->currentIndex(), 3);
    ASSERT_EQ(changed.count(), 1) << "pages passed on the way are not changes";
    EXPECT_EQ(changed.first().at(0).toInt(), 3);
    EXPECT_EQ(page(*view, 3)->geometry(), view->pageView()->rect());
    EXPECT_FALSE(page(*view, 0)->isVisible()) << "pages out of view are hidden";
}

// Pins both the length and the shape of the move by sampling it at 48, 208 and 224 ms.
TEST_F(SecondaryTabViewTest, TheMoveTakesTwoHundredTwentyMillisecondsOnAnEaseOutCurve)
{
    auto view = makeView();
    view->setCurrentIndex(1);
    clock.advance(48ms);
    const qreal early = *view->pageController()->page();
    // Ease-out: well ahead of a linear move (48 / 220 = 0.22) early on.
    EXPECT_GT(early, 0.4);
    clock.advance(160ms); // 208 ms: nearly there, not yet
    EXPECT_LT(*view->pageController()->page(), 1.0);
    // The first frame after 220 ms. The position must be exactly 1.0 here, not just close to it.
    clock.advance(16ms); // 224 ms
    EXPECT_EQ(*view->pageController()->page(), 1.0);
}

// A key steps on from the tab last chosen, not from where the pages are at that moment. That is
// how two quick presses of Right lead from 1 to 3.
TEST_F(SecondaryTabViewTest, ArrowKeysOnTheTabBarMoveBetweenPages)
{
    auto view = makeView();
    QSignalSpy changed(view.get(), &OrvatSecondaryTabView::currentChanged);
    auto *strip = view->tabBar()->strip();
    strip->setFocus(Qt::TabFocusReason);

    QTest::keyClick(strip, Qt::Key_Right);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_Right); // before the first move has finished
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 3);
    QTest::keyClick(strip, Qt::Key_Home);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);
    QTest::keyClick(strip, Qt::Key_Left);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);

    QList<int> indices;
    for (const auto &args : changed)
        indices << args.at(0).toInt();
    // Page 2 is missing because it was only passed through, and the last Left at page 0 adds no
    // entry.
    EXPECT_EQ(indices, (QList<int>{1, 3, 0}));
}

TEST_F(SecondaryTabViewTest, ControlPageDownAndUpWorkFromInsideAPage)
{
    auto view = makeView();
    // A QLabel takes no focus by default, so without this the page could not be the place the key
    // comes from.
    page(*view, 0)->setFocusPolicy(Qt::StrongFocus);
    page(*view, 0)->setFocus();
    QTest::keyClick(page(*view, 0), Qt::Key_PageDown, Qt::ControlModifier);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);
    // The way back is sent from the strip, so the shortcut is tried from both parts of the view.
    QTest::keyClick(view->tabBar()->strip(), Qt::Key_PageUp, Qt::ControlModifier);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);
}

// Tries three drags in turn: too short, long enough, and too steep. The limit is a fifth of the
// width, 390 / 5 = 78 pixels.
TEST_F(SecondaryTabViewTest, DraggingThePagesMovesTheSelection)
{
    auto view = makeView();
    QSignalSpy changed(view.get(), &OrvatSecondaryTabView::currentChanged);
    // Presses land on the page and reach the view; moves are sent to the view,
    // which stays put while the page slides under the pointer.
    QWidget *surface = page(*view, 0);
    QWidget *pages = view->pageView();

    // A short drag springs back.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(300, 200));
    // 30 pixels is under the limit of 78, so the release lets the page go back to 0.
    QTest::mouseMove(pages, QPoint(270, 202));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(270, 202));
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(*view->pageController()->page(), 0.0);

    // A drag past a fifth of the width turns the page, and the tabs follow it.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(pages, QPoint(250, 200));
    QTest::mouseMove(pages, QPoint(200, 205));
    // While the button is down the page follows the pointer pixel for pixel: 100 of 390 is about
    // 0.26 of a page. The strip must show the same position, not wait for the release.
    EXPECT_NEAR(*view->pageController()->page(), 100.0 / 390, 0.01);
    EXPECT_NEAR(view->tabBar()->strip()->currentPosition(), 100.0 / 390, 0.01);
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(200, 205));
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(view->tabBar()->selectedIndex(), 1);
    // The drag that sprang back was no change, so only the real turn counts.
    EXPECT_EQ(changed.count(), 1);

    // A mostly vertical drag is not a page turn.
    QTest::mousePress(page(*view, 1), Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseMove(pages, QPoint(170, 300));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(170, 300));
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);
}

// Wheel distance is added up until it makes a notch of 120, and whatever arrives while the pages
// move is dropped, so one long swipe cannot skip pages.
TEST_F(SecondaryTabViewTest, AHorizontalSwipeTurnsOnePage)
{
    auto view = makeView();
    // Sends dx as the horizontal angle delta; negative goes on to the next page, positive back.
    const auto swipe = [&](int dx) {
        const QPointF at(200, 200);
        QWheelEvent event(at, view->pageView()->mapToGlobal(at), QPoint(), QPoint(dx, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->pageView(), &event);
    };
    swipe(-60);
    swipe(-60);  // a notch in all: the next page
    swipe(-120); // the tail of the same swipe while the pages move
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 1);
    swipe(120);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0);
    swipe(120);
    clock.advance(settle);
    EXPECT_EQ(view->currentIndex(), 0) << "nothing before the first page";
}

// Every switch but the last is interrupted, as 60 ms is well short of the 220 ms move. After 12
// switches each page must still be the one first built.
TEST_F(SecondaryTabViewTest, PagesStayAliveWhenSwitchingQuickly)
{
    auto view = makeView();
    for (int round = 0; round < 3; ++round) {
        for (int index : {3, 0, 2, 1}) {
            view->setCurrentIndex(index);
            clock.advance(60ms); // switch again before the move has finished
        }
    }
    clock.advance(settle);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(built[i], 1) << "page " << i << " was built again";
    // A QPointer turns null when its widget is deleted, so a page that was dropped and rebuilt
    // would fail the comparison below.
    QPointer<QWidget> first = page(*view, 0);
    view->setCurrentIndex(0);
    clock.advance(settle);
    EXPECT_EQ(page(*view, 0), first.data());
}

// Uses a QPointer to see the view's own controller destroyed with it. The given one lives on the
// stack, where a delete by the view would be an error.
TEST_F(SecondaryTabViewTest, DisposesOnlyItsOwnController)
{
    QPointer<OrvatPageController> owned;
    {
        auto view = makeView();
        owned = view->pageController();
        ASSERT_TRUE(owned);
    }
    EXPECT_TRUE(owned.isNull());

    OrvatPageController given(1);
    given.setClock(&clock);
    {
        auto view = makeView(0, &given);
        EXPECT_FALSE(view->ownsPageController());
        EXPECT_EQ(view->currentIndex(), 1) << "the given controller's page wins";
        EXPECT_TRUE(given.hasClients());
    }
    EXPECT_FALSE(given.hasClients());
    given.jumpToPage(2); // still usable, nothing dangling
}

// Starting on page 2 matters: if teardown fell back to page 0, that would count as a change and
// would also build a new page.
TEST_F(SecondaryTabViewTest, GoingAwayOnALaterPageNeitherAnnouncesNorBuildsAPage)
{
    auto view = makeView(2);
    int changes = 0;
    QObject::connect(view->pageView(), &OrvatPageView::pageChanged, [&changes] { ++changes; });
    const auto builtBefore = built;
    view.reset();
    test::drainEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(built, builtBefore);
}

// Reverses the usual order: the controller is destroyed while the view lives on. The view may
// react only once events run again, and then with a single change to page 0.
TEST_F(SecondaryTabViewTest, APageViewWhoseControllerGoesFirstShowsPageZeroOnTheNextPass)
{
    auto controller = std::make_unique<OrvatPageController>(2);
    controller->setClock(&clock);
    OrvatPageView view(
        3, [](int index) { return new QLabel(QString::number(index)); }, controller.get());
    view.resize(300, 200);
    view.show();
    test::drainEvents();
    ASSERT_EQ(view.currentPage(), 2);
    QSignalSpy changed(&view, &OrvatPageView::pageChanged);

    controller.reset();
    EXPECT_EQ(changed.count(), 0) << "nothing moves while the controller goes";
    test::drainEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(view.currentPage(), 0);
    ASSERT_NE(view.pageWidget(0), nullptr);
    EXPECT_TRUE(view.pageWidget(0)->isVisible());
}

// Saves one picture at rest and one four frames into the move from 1 to 2, when parts of both
// pages show.
TEST_F(SecondaryTabViewTest, RendersCleanly)
{
    auto view = makeView(1);
    test::saveSnapshots(*view, QStringLiteral("tab_view"));
    view->setCurrentIndex(2);
    clock.advance(64ms);
    test::saveSnapshots(*view, QStringLiteral("tab_view_moving"));
}

} // namespace
} // namespace orvat
