/*
 * Tests the zooming and panning view below the image viewers and the rule that decides whether a
 * finished drag turns an album page. The view changes its scale and translation on wheel and touch
 * input and lays its content out from them. It reports taps, long presses and ended drags as
 * signals. The drag report carries the finger count, both scales and the distance, which is what
 * the page rule judges, so the two are tested apart. In the view's tests positions equal window
 * positions, since the view starts at the top left corner.
 */
#include "app/components/common/image_viewer/image_swipe.h"
#include "app/components/common/image_viewer/orvat_zoomable_view.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// A drag must be at least 48 long sideways, so -48 passes and -47 does not. It must also exceed
// 1.2 times the vertical distance: with 50 down, 60 equals the bound and fails, while 61 passes.
// Moving left means the next page. A final scale of 1.01 still counts as at rest, so a tiny zoom
// does not block the swipe.
TEST(AlbumSwipeMove, TakesOnlyClearSidewaysOneFingerDragsAtRest)
{
    struct Case
    {
        ImageDragGesture gesture;
        SwipeMove expected;
    };
    const Case cases[] = {
        {{1, 1.0, 1.0, {-48, 0}}, SwipeMove::Next},
        {{1, 1.0, 1.0, {60, 20}}, SwipeMove::Previous},
        {{1, 1.0, 1.01, {-100, 0}}, SwipeMove::Next},
        {{1, 1.0, 1.0, {-47, 0}}, SwipeMove::None},  // too short
        {{1, 1.0, 1.0, {-60, 50}}, SwipeMove::None}, // 60 is not above 1.2 × 50
        {{1, 1.0, 1.0, {-61, 50}}, SwipeMove::Next},
        {{2, 1.0, 1.0, {-200, 0}}, SwipeMove::None}, // two fingers at some point
        {{1, 1.5, 1.0, {-200, 0}}, SwipeMove::None}, // started zoomed in
        {{1, 1.0, 1.2, {-200, 0}}, SwipeMove::None}, // ended zoomed in
        {{1, 0.8, 0.8, {-200, 0}}, SwipeMove::Next}, // zoomed out is at rest
    };
    for (const Case &c : cases) {
        // Prints the whole gesture, because the table rows have no names to tell a failing one by.
        EXPECT_EQ(albumSwipeMove(c.gesture), c.expected)
            << c.gesture.maxPointers << " " << c.gesture.startScale << " " << c.gesture.endScale
            << " " << c.gesture.delta.x() << "," << c.gesture.delta.y();
    }
}

class ZoomableViewTest : public test::ImageTestWindow
{
protected:
    void SetUp() override
    {
        // The base class sets up the window first, since place() below needs it.
        ImageTestWindow::SetUp();
        view = place(new OrvatZoomableView, {0, 0, 390, 640});
        content = new QWidget;
        view->setContent(content);
        // Lets the view lay out its content before a test reads the geometry.
        test::drainEvents();
    }

    // The angle is in Qt's wheel units, 120 for one notch of a common mouse, so 480 are four
    // notches. The event goes straight to the view with `at` in its own coordinates.
    void ctrlWheel(QPointF at, int angle)
    {
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(view, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, to);
    }

    OrvatZoomableView *view = nullptr;
    QWidget *content = nullptr;
};

TEST_F(ZoomableViewTest, CtrlWheelZoomsAroundThePointerWithinItsLimits)
{
    const QPointF pointer(100, 200);
    ctrlWheel(pointer, 480); // one doubling
    // At double size the point under the pointer would move from (100, 200) to (200, 400), so the
    // content shifts by (-100, -200) to bring it back.
    EXPECT_DOUBLE_EQ(view->scale(), 2.0);
    // The content point under the pointer stays under it.
    EXPECT_EQ(view->translation(), QPointF(-100, -200));
    EXPECT_EQ(content->geometry(), QRect(-100, -200, 780, 1280));

    // Ten doublings at once, far past the limit, so the scale must stop exactly at the maximum.
    // The step back is twenty halvings and must stop at the minimum.
    ctrlWheel(pointer, 4800);
    EXPECT_DOUBLE_EQ(view->scale(), OrvatZoomableView::maxScale);
    ctrlWheel(pointer, -9600);
    // The margins expected below fit a scale of 0.8: the content is then 312x512, which leaves 78
    // and 128 pixels, and half of each lies before it.
    EXPECT_DOUBLE_EQ(view->scale(), OrvatZoomableView::minScale);
    // Smaller than the view, the content sits in the middle.
    EXPECT_EQ(view->translation(), QPointF(39, 64));
}

TEST_F(ZoomableViewTest, ASmallPictureStaysAtItsOwnSizeUntilZoomed)
{
    // 200 x 100 pixels in a 390 x 640 view: centred at its size, not blown up.
    view->setContentLimit(QSizeF(200, 100));
    // The margins are (390 - 200) / 2 = 95 and (640 - 100) / 2 = 270.
    EXPECT_EQ(content->geometry(), QRect(95, 270, 200, 100));
    view->zoomTo(2.0, {195, 320});
    // The limit applies to the size at scale 1 and zooming multiplies it, so the content may grow
    // beyond the limit.
    EXPECT_EQ(content->size(), QSize(400, 200));
    view->zoomTo(1.0, {195, 320});
    // A limit larger than the view on one side keeps to the view there.
    view->setContentLimit(QSizeF(1000, 100));
    // Each side is bounded by itself: the width is cut to 390 while the height stays 100, so the
    // shape of the limit is not kept. An empty limit, set next, lets the content fill the view
    // again.
    EXPECT_EQ(content->geometry(), QRect(0, 270, 390, 100));
    view->setContentLimit({});
    EXPECT_EQ(content->geometry(), QRect(0, 0, 390, 640));
}

TEST_F(ZoomableViewTest, DraggingPansOnlyWhileZoomedInAndNeverPastTheEdges)
{
    QSignalSpy drags(view, &OrvatZoomableView::dragEnded);
    drag({200, 300}, {100, 300});
    // At rest the drag moves nothing, but it is still reported, and the album turns its pages from
    // that report.
    EXPECT_EQ(view->translation(), QPointF(0, 0));
    ASSERT_EQ(drags.size(), 1);
    const auto gesture = drags.at(0).at(0).value<ImageDragGesture>();
    EXPECT_EQ(gesture.delta, QPointF(-100, 0));
    EXPECT_EQ(gesture.maxPointers, 1);

    // Zooming around the top left corner leaves the translation at (0, 0), so the pans below start
    // from there.
    view->zoomTo(2.0, {0, 0});
    drag({200, 300}, {150, 260});
    EXPECT_EQ(view->translation(), QPointF(-50, -40));
    // From (-50, -40) this drag would lead far into the positive range. It stops at 0, where the
    // left and top edges of the content meet those of the view.
    drag({200, 300}, {900, 900});
    EXPECT_EQ(view->translation(), QPointF(0, 0));
    // The lower bound is the view's size minus the content's: 390 - 780 = -390 and 640 - 1280 =
    // -640.
    drag({600, 600}, {-900, -900});
    EXPECT_EQ(view->translation(), QPointF(-390, -640));
}

TEST_F(ZoomableViewTest, ReportsTapsLongPressesAndRightClicks)
{
    QSignalSpy taps(view, &OrvatZoomableView::tapped);
    QSignalSpy longPresses(view, &OrvatZoomableView::longPressed);
    // Zoomed in on purpose, to show which coordinates a tap reports: (50, 60) comes back as it is,
    // not halved to the unzoomed (25, 30).
    view->zoomTo(2.0, {0, 0});

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(50, 60));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toPointF(), QPointF(50, 60)); // in the zoomed content

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 60));
    // The two steps pin the limit: nothing at 499 ms, and the report at 500 ms while the button is
    // still down.
    advance(499ms);
    EXPECT_EQ(longPresses.size(), 0);
    advance(1ms);
    EXPECT_EQ(longPresses.size(), 1);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(taps.size(), 1); // a long press is no tap

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 60));
    // Moving 30 pixels turns the press into a drag. The 600 ms that follow are longer than a long
    // press needs, so it is the movement that cancels it.
    QTest::mouseMove(view, QPoint(80, 60));
    advance(600ms);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_EQ(longPresses.size(), 1); // moved: neither
    EXPECT_EQ(taps.size(), 1);

    // A right click is reported through the long-press signal, so whoever listens to that signal
    // gets both.
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(50, 60));
    EXPECT_EQ(longPresses.size(), 2);
}

TEST_F(ZoomableViewTest, TwoFingersPinchAndTheirDragNeverCountsAsOneFinger)
{
    // Registered with Qt until deleted.
    const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    QSignalSpy drags(view, &OrvatZoomableView::dragEnded);
    QTest::touchEvent(window.get(), touch.get()).press(0, {150, 300}).press(1, {250, 300});
    // The fingers go from 100 to 200 pixels apart around the same middle, which doubles the scale.
    QTest::touchEvent(window.get(), touch.get()).move(0, {100, 300}).move(1, {300, 300});
    EXPECT_DOUBLE_EQ(view->scale(), 2.0);
    // Both fingers move 80 to the left and stay 200 apart, so this is a sideways drag without
    // further zoom.
    QTest::touchEvent(window.get(), touch.get()).move(0, {20, 310}).move(1, {220, 310});
    QTest::touchEvent(window.get(), touch.get()).release(0, {20, 310}).release(1, {220, 310});
    // The whole gesture ends in one report, not one for each finger, and its count of 2 is what
    // keeps the album from turning the page.
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags.at(0).at(0).value<ImageDragGesture>().maxPointers, 2);
}

} // namespace
} // namespace orvat
