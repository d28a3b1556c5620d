/*
 * Runs a HomeActivityBanner on a virtual clock and checks its paging, drags, taps, title layout
 * and the animation of its dots and counter pill. show() loads numbered banners, settles the
 * carousel and clears the page-change spy, so a test sees only the changes that follow. advance()
 * drives both the automatic paging and the animations, while mouse() and swipe() send events
 * straight to the page view. The static helpers heightFor and cacheWidth are checked with plain
 * numbers, without a carousel on screen.
 */
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/home/home_activity_banner.h"
#include "app/components/home/home_banner_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

HomeBanner banner(qint64 id, QString title)
{
    HomeBanner b;
    b.id = id;
    b.title = std::move(title);
    return b;
}

QList<HomeBanner> banners(int count)
{
    QList<HomeBanner> out;
    // Ids and titles count from 1 while pages count from 0, so page 1 carries the title with 2 in
    // it.
    for (int i = 0; i < count; ++i)
        out.append(banner(i + 1, QStringLiteral("周末市集第%1站").arg(i + 1)));
    return out;
}

// A carousel 390 wide on the test's clock; pictures have no address, so the
// placeholders stand in without any network.
class HomeActivityBannerTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        carousel = std::make_unique<HomeActivityBanner>();
        // The aliasing constructor with an empty owner gives a pointer to the fixture's clock that
        // owns nothing, so the carousel can never delete it.
        carousel->setClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        carousel->resize(390, 180);
        carousel->show();
        changes = std::make_unique<QSignalSpy>(carousel.get(), &HomeActivityBanner::pageChanged);
        taps = std::make_unique<QSignalSpy>(carousel.get(), &HomeActivityBanner::bannerTapped);
    }
    void TearDown() override
    {
        // The spies go before the object they watch, and the carousel goes while the fixture's
        // clock still exists.
        changes.reset();
        taps.reset();
        carousel.reset();
        settle();
    }

    void show(int count, int selected)
    {
        carousel->setBanners(banners(count), selected);
        // The height depends on the banners, so it can only be asked for after setBanners().
        carousel->resize(390, carousel->heightFor(390));
        settle();
        // Only the page changes are cleared. taps keeps counting through the whole test, also
        // across repeated calls of show().
        changes->clear();
    }

    void mouse(QEvent::Type type, QPointF at)
    {
        QWidget *view = carousel->pageView();
        // Qt's buttons() gives the state after the event, so a release reports none held while a
        // press and a drag report the left one.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    void swipe(Qt::ScrollPhase phase, int dx)
    {
        QWidget *view = carousel->pageView();
        const QPointF at(195, 80);
        // The same dx serves as pixel and as angle delta. The phase is what marks the begin, the
        // updates and the end of one touchpad gesture.
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(view, &event);
    }

    std::unique_ptr<HomeActivityBanner> carousel;
    std::unique_ptr<QSignalSpy> changes;
    std::unique_ptr<QSignalSpy> taps;
};

TEST_F(HomeActivityBannerTest, OneBannerNeverMovesAndCountsOneOfOne)
{
    show(1, 0);
    EXPECT_EQ(carousel->counterText(), QStringLiteral("1/1"));
    EXPECT_EQ(carousel->page(0)->pill()->objectName(), QStringLiteral("banner-page-0"));
    EXPECT_EQ(carousel->page(0)->counterText(), QStringLiteral("1/1"));
    EXPECT_FALSE(carousel->autoAdvancePending());
    advance(30s);
    EXPECT_EQ(changes->count(), 0);
    EXPECT_EQ(carousel->currentPage(), 0);
    // Stronger than no page change: nothing at all is waiting on the clock, so a single banner
    // costs no wake-ups.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(HomeActivityBannerTest, ThreeBannersWrapFromTheLastToTheFirstThenGoOn)
{
    show(3, 2);
    EXPECT_EQ(carousel->counterText(), QStringLiteral("3/3"));
    // The wait is 5 s: nothing moves at 4900 ms, the next 100 ms start the move, advanceDuration
    // carries it out and 20 ms are left over for the arrival.
    advance(4900ms);
    EXPECT_EQ(carousel->currentPage(), 2);
    advance(100ms + HomeActivityBanner::advanceDuration + 20ms);
    EXPECT_EQ(carousel->currentPage(), 0);
    EXPECT_EQ(carousel->counterText(), QStringLiteral("1/3"));
    ASSERT_GE(changes->count(), 1);
    EXPECT_EQ(changes->last().at(0).toInt(), 0);
    // The wrap must end on the real first page, placed at the view's left edge.
    EXPECT_EQ(carousel->pageView()->pageWidget(0)->geometry().x(), 0);

    // A full wait from the arrival, then the next page.
    advance(4700ms);
    EXPECT_EQ(carousel->currentPage(), 0);
    // 4700 + 600 ms passes the 5 s wait by 300 ms, and advanceDuration covers the move.
    advance(600ms + HomeActivityBanner::advanceDuration);
    EXPECT_EQ(carousel->currentPage(), 1);
    EXPECT_EQ(changes->last().at(0).toInt(), 1);
    EXPECT_EQ(taps->count(), 0);
}

TEST_F(HomeActivityBannerTest, ADragHoldsTheTimerAndItsEndRestartsAFullWait)
{
    struct Case
    {
        const char *name;
        bool touchpad;
    };
    for (const Case c : {Case{"mouse", false}, Case{"touchpad", true}}) {
        SCOPED_TRACE(c.name);
        show(3, 0);
        // Three of the five seconds are used up before the drag. A timer that merely paused would
        // fire 2 s after the release, which the check at 4900 ms below would catch.
        advance(3s);
        if (c.touchpad) {
            swipe(Qt::ScrollBegin, 0);
            swipe(Qt::ScrollUpdate, -40);
        } else {
            // Both kinds of input move 40 to the left; the mouse also drifts 2 down, as a hand
            // would.
            mouse(QEvent::MouseButtonPress, {200, 80});
            mouse(QEvent::MouseMove, {160, 82});
        }
        EXPECT_TRUE(carousel->isDragging());
        EXPECT_FALSE(carousel->autoAdvancePending());
        // Long enough for four waits, so a timer still running under the drag would be noticed.
        advance(20s);
        EXPECT_EQ(carousel->currentPage(), 0);

        // The drag ends after 40 of 390, about a tenth of the width, so the carousel stays on page
        // 0.
        if (c.touchpad)
            swipe(Qt::ScrollEnd, 0);
        else
            mouse(QEvent::MouseButtonRelease, {160, 82});
        EXPECT_FALSE(carousel->isDragging());
        EXPECT_TRUE(carousel->autoAdvancePending());
        advance(4900ms);
        EXPECT_EQ(carousel->currentPage(), 0);
        advance(100ms + HomeActivityBanner::advanceDuration);
        EXPECT_EQ(carousel->currentPage(), 1);
        EXPECT_EQ(taps->count(), 0) << "a drag is no tap";
    }
}

TEST_F(HomeActivityBannerTest, ATapOrTheAccessiblePressOpensTheBannerInView)
{
    show(2, 1);
    // Press and release at the same point make a tap, unlike the drag above.
    mouse(QEvent::MouseButtonPress, {100, 60});
    mouse(QEvent::MouseButtonRelease, {100, 60});
    EXPECT_EQ(taps->count(), 1);

    HomeBannerPage *page = carousel->page(1);
    ASSERT_NE(page, nullptr);
    // The page and its pill are separate accessible objects: the page is named by the banner's
    // title, the pill by the counter.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(page);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("周末市集第2站"));
    QAccessibleInterface *pill = QAccessible::queryAccessibleInterface(page->pill());
    EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("2/2"));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps->count(), 2);
}

TEST_F(HomeActivityBannerTest, NewBannersMoveToTheGivenPageAndNoneStopTheTimer)
{
    show(3, 0);
    // Calls setBanners() directly and not show(), so the page can be checked with no clock time
    // passed through advance().
    carousel->setBanners(banners(3), 2);
    settle();
    EXPECT_EQ(carousel->currentPage(), 2) << "jumped, not animated";
    // Three banners have 2 as their last index, so 7 becomes 2.
    carousel->setBanners(banners(3), 7);
    EXPECT_EQ(carousel->currentPage(), 2) << "clamped";

    carousel->setBanners({}, 0);
    EXPECT_FALSE(carousel->autoAdvancePending());
    // With no banners the carousel itself asks for no height, while the static heightFor() still
    // gives its minimum of 140 for an empty list.
    EXPECT_EQ(carousel->heightFor(390), 0);
    EXPECT_EQ(carousel->counterText(), QString());
    advance(10s);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Banners arriving after an empty list must start the timer again.
    carousel->setBanners(banners(2), 1);
    EXPECT_EQ(carousel->currentPage(), 1);
    EXPECT_TRUE(carousel->autoAdvancePending());
}

TEST_F(HomeActivityBannerTest, ALongTitleIsCutToTwoLinesAndTheCarouselIsNeverLowerThan140)
{
    const QString line = QStringLiteral("春日限定：城市慢行路线全新上线，带上相机一起出发");
    const QList<HomeBanner> shortOne{banner(1, QStringLiteral("春日"))};
    const QList<HomeBanner> threeLines{banner(1, line + line + line)};
    const QList<HomeBanner> tenLines{banner(1, line.repeated(10))};
    // At normal text scale 140 decides in each of these cases, even for an empty list or a width
    // of 1.
    EXPECT_EQ(HomeActivityBanner::heightFor(shortOne, 390, 1.0), 140);
    EXPECT_EQ(HomeActivityBanner::heightFor(threeLines, 390, 1.0), 140);
    EXPECT_EQ(HomeActivityBanner::heightFor({}, 390, 1.0), 140);
    EXPECT_EQ(HomeActivityBanner::heightFor(shortOne, 1, 1.0), 140);
    // At a large text scale the titles decide, and only two lines count.
    const int big = HomeActivityBanner::heightFor(threeLines, 390, 2.5);
    EXPECT_GT(big, HomeActivityBanner::heightFor(shortOne, 390, 2.5));
    EXPECT_GT(big, 140);
    // Three and ten repeats give the same height because both are cut to two lines; the short
    // title stays lower with its single line.
    EXPECT_EQ(big, HomeActivityBanner::heightFor(tenLines, 390, 2.5));

    carousel->setBanners(threeLines, 0);
    carousel->resize(390, carousel->heightFor(390));
    settle();
    const QStringList lines = carousel->page(0)->shownTitleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    // The title has to end before the dots begin, so that the two never overlap.
    EXPECT_LE(carousel->page(0)->titleRect().right(), carousel->page(0)->dotsRect().left());
}

TEST_F(HomeActivityBannerTest, APageChangeMovesTheDotsAndCrossFadesThePillLinearlyIn180Ms)
{
    show(3, 0);
    HomeBannerPage *first = carousel->page(0);
    ASSERT_NE(first, nullptr);
    // Width and opacity as a pair, so one comparison covers a dot's whole look. The dot in view is
    // 20 wide and opaque, the others are 6 wide at 0.54.
    const auto look = [](HomeBannerPage *page, int dot) {
        const HomeBannerPage::DotLook d = page->dot(dot);
        return std::pair(d.width, d.opacity);
    };
    EXPECT_EQ(look(first, 0), std::pair(20.0, 1.0));
    EXPECT_EQ(look(first, 1), std::pair(6.0, 0.54));
    EXPECT_EQ(first->counterText(), QStringLiteral("1/3"));
    EXPECT_EQ(first->counterFade(), 1.0);

    // To the second page: the dots and the pill start from where they were.
    carousel->setBanners(banners(3), 1);
    // The page and the counter text change at once; only the fade and the dots take time, so they
    // still show their starting values here.
    ASSERT_EQ(carousel->currentPage(), 1);
    EXPECT_EQ(first->counterText(), QStringLiteral("2/3"));
    EXPECT_EQ(first->pill()->objectName(), QStringLiteral("banner-page-1"));
    EXPECT_EQ(first->counterFade(), 0.0);
    EXPECT_EQ(look(first, 0), std::pair(20.0, 1.0));
    EXPECT_EQ(look(first, 1), std::pair(6.0, 0.54));

    // Linear: the share of the way is the share of the time (frames come every 16 ms).
    advance(48ms);
    // 48 ms is exactly three frames of 16 ms, so no part of a frame is lost. The share is 0.267:
    // dot 0 shrinks to about 16.27, dot 1 grows to about 9.73 with opacity near 0.663, and with
    // the third dot's 6 the sum stays 32.
    const qreal third = 48.0 / 180.0;
    EXPECT_NEAR(first->counterFade(), third, 1e-9);
    EXPECT_NEAR(first->dot(0).width, 20 - 14 * third, 1e-9);
    EXPECT_NEAR(first->dot(1).width, 6 + 14 * third, 1e-9);
    EXPECT_NEAR(first->dot(1).opacity, 0.54 + 0.46 * third, 1e-9);
    EXPECT_EQ(first->dot(2).width, 6.0) << "the others stay";
    EXPECT_NEAR(first->dot(0).width + first->dot(1).width + first->dot(2).width, 32.0, 1e-9)
        << "the row keeps its width";
    test::saveSnapshots(*carousel, QStringLiteral("home_banner_changing_page"));

    // 48 + 150 is 198 ms, past the 180 ms end by more than one frame, so the values must be exact
    // and no longer near.
    advance(150ms);
    EXPECT_EQ(first->counterFade(), 1.0);
    EXPECT_EQ(look(first, 0), std::pair(6.0, 0.54));
    EXPECT_EQ(look(first, 1), std::pair(20.0, 1.0));
    HomeBannerPage *second = carousel->page(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(look(second, 1), std::pair(20.0, 1.0)) << "every page shows the page in view";
    EXPECT_EQ(second->counterText(), QStringLiteral("2/3"));
    QAccessibleInterface *pill = QAccessible::queryAccessibleInterface(second->pill());
    EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("2/3"));
}

TEST(HomeActivityBannerDecode, CacheWidthFollowsTheWidthAndThePixelRatioWithinBounds)
{
    struct Case
    {
        int width;
        qreal dpr;
        int screen;
        int expected;
    };
    // Width times pixel ratio, rounded and kept within 1 and 2048: 390 at 1.25 is 487.5 and gives
    // 488, 1500 at 2.0 is 3000 and gives 2048. A width of 0 or less falls back to the screen, so
    // -1 at 2.0 means 1280 times 2, again cut to 2048. With no screen width either, the result is
    // 1.
    const Case cases[] = {
        {390, 1.0, 1280, 390},   {390, 2.0, 1280, 780},   {390, 1.25, 1280, 488},
        {1500, 2.0, 1280, 2048}, {0, 1.0, 1280, 1280},    {-1, 2.0, 1280, 2048},
        {0, 1.0, 0, 1},          {3000, 1.0, 1280, 2048},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(HomeActivityBanner::cacheWidth(c.width, c.dpr, c.screen), c.expected);
    }
}

} // namespace
} // namespace orvat
