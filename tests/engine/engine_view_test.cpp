/*
 * Runs an EngineHost on real top-level windows and checks what it makes of their events. Showing,
 * hiding and minimising a window must move the lifecycle, and the first paint must signal the
 * first frame once, ahead of work already queued. A close request is offered to listeners, who can
 * hold the window open by keeping deferrals. Most window effects arrive through the event loop, so
 * the tests drain or wait before they look.
 */
#include "engine/engine_host.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvat;

namespace {

// Runs `action` when a widget of `window` is first painted, before the widget
// itself gets the paint.
class FirstPaintHook : public QObject
{
public:
    // The window is held by reference and must outlive the hook. The hook starts watching as soon
    // as it is built.
    FirstPaintHook(const QWidget &window, std::function<void()> action)
        : m_window(window)
        , m_action(std::move(action))
    {
        // A filter on the application sees events for all widgets before they are delivered, and
        // among its filters the one installed last runs first.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        // Comparing window() accepts a paint of any child as well as of the window itself,
        // whichever comes first.
        if (event->type() == QEvent::Paint && widget && widget->window() == &m_window) {
            // Removed before the action runs, so later paints cannot trigger it again.
            qApp->removeEventFilter(this);
            m_action();
        }
        // The base class returns false, which lets the paint go on to the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget &m_window;
    std::function<void()> m_action;
};

} // namespace

TEST(EngineView, SignalsTheFirstFrameOnceEvenUnderAnOpaqueChild)
{
    QMainWindow window;
    EngineHost host(&window);
    window.setCentralWidget(host.view());
    auto content = new QLabel(QStringLiteral("x"));
    // The label fills its whole background, so the view beneath it may have nothing of its own to
    // paint. The first frame must be noticed all the same.
    content->setAutoFillBackground(true);
    host.view()->setContent(content);

    QSignalSpy spy(&host, &EngineHost::firstFrame);
    window.resize(400, 300);
    window.show();
    // wait() counts only signals that come while it is waiting, so this also relies on show() not
    // having emitted the signal already.
    ASSERT_TRUE(spy.wait(5000));
    // Asks for another paint, which must not signal a second first frame.
    window.update();
    test::drainEvents();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(host.view()->hasRenderedFirstFrame());
}

TEST(EngineView, SignalsTheFirstFrameAheadOfWorkQueuedBeforeThePaintEnded)
{
    QMainWindow window;
    EngineHost host(&window);
    window.setCentralWidget(host.view());
    host.view()->setContent(new QLabel(QStringLiteral("x")));
    std::vector<std::string> order;
    QObject::connect(&host, &EngineHost::firstFrame, [&] { order.push_back("first frame"); });

    window.resize(400, 300);
    window.show();
    // Installed after the view's own watch, so it sees the first paint first:
    // the start-up work the module queued is waiting when the frame is drawn.
    FirstPaintHook queueWork(window, [&] {
        // Posted during the paint, so it is in the queue before the paint ends. A first-frame
        // signal merely queued after the paint would come out behind it and reverse the order
        // checked below.
        QMetaObject::invokeMethod(
            &window, [&] { order.push_back("queued work"); }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (std::vector<std::string>{"first frame", "queued work"}));
}

TEST(EngineHost, LifecycleFollowsTheWindow)
{
    QMainWindow window;
    EngineHost host(&window);
    EXPECT_EQ(host.lifecycle()->state(), AppLifecycleState::Detached);
    window.show();
    test::drainEvents();
    const auto shown = host.lifecycle()->state();
    // Whether the window gets the focus depends on the platform, so both shown states are
    // accepted.
    EXPECT_TRUE(shown == AppLifecycleState::Resumed || shown == AppLifecycleState::Inactive);
    window.hide();
    test::drainEvents();
    EXPECT_EQ(host.lifecycle()->state(), AppLifecycleState::Paused);
}

TEST(EngineHost, MinimisingPausesThroughHiddenAndRestoringResumes)
{
    QMainWindow window;
    EngineHost host(&window);
    window.show();
    test::drainEvents();
    std::vector<AppLifecycleState> seen;
    QObject::connect(host.lifecycle(), &AppLifecycle::stateChanged,
                     [&](AppLifecycleState s) { seen.push_back(s); });

    window.showMinimized();
    test::drainEvents();
    EXPECT_EQ(host.lifecycle()->state(), AppLifecycleState::Paused);
    // Only the passage through Hidden is checked, not the whole sequence, because the steps before
    // it depend on whether the window had the focus.
    EXPECT_NE(std::find(seen.begin(), seen.end(), AppLifecycleState::Hidden), seen.end());

    window.showNormal();
    test::drainEvents();
    const auto restored = host.lifecycle()->state();
    EXPECT_TRUE(restored == AppLifecycleState::Resumed || restored == AppLifecycleState::Inactive)
        << lifecycleStateName(restored);
}

TEST(EngineHost, AWindowShownWithoutTheFocusIsInactiveWithoutPausingOnTheWay)
{
    // The offscreen platform activates every window it shows but a tool tip,
    // which stands in here for a window the desktop showed without the focus
    // (an autostart, a window opened behind another).
    test::drainEvents(); // the windows of earlier tests are gone, and their focus
    // With another window still focused, the result would say nothing about a window shown without
    // focus, so the test stops here.
    ASSERT_FALSE(QGuiApplication::focusWindow());
    QMainWindow window;
    window.setWindowFlags(Qt::ToolTip);
    EngineHost host(&window);
    std::vector<AppLifecycleState> seen;
    QObject::connect(host.lifecycle(), &AppLifecycle::stateChanged,
                     [&](AppLifecycleState s) { seen.push_back(s); });
    window.show();
    test::drainEvents();
    ASSERT_FALSE(window.isActiveWindow());
    // Compares the whole list, so a Hidden or Paused heard on the way would fail even if the final
    // state were right.
    EXPECT_EQ(seen, std::vector{AppLifecycleState::Inactive});
}

TEST(EngineHost, MissingModuleIsReportedNotFatal)
{
    EngineHost host;
    const auto failure = host.runModule(QStringLiteral("/nonexistent-dir"));
    // The failure comes back as a text, and an empty optional would mean the module ran.
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
}

TEST(EngineHostClose, AHeldCloseWaitsForTheLastDeferralThenClosesUnasked)
{
    QMainWindow window;
    EngineHost host(&window);
    window.show();
    int asked = 0;
    std::vector<std::shared_ptr<void>> held;
    QObject::connect(host.lifecycle(), &AppLifecycle::closeRequested, [&] {
        // Each request takes two deferrals, which lets the test release one and see that the other
        // still holds the window.
        ++asked;
        held.push_back(host.lifecycle()->deferClose());
        held.push_back(host.lifecycle()->deferClose());
    });

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    // Closing again while held asks nobody a second time.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, 1);

    // Drops one of the two deferrals, and the window must stay open.
    held.pop_back();
    test::drainEvents();
    EXPECT_TRUE(window.isVisible());
    // The last deferral goes here. The window then closes by itself, possibly on a later turn,
    // hence the wait.
    held.clear();
    ASSERT_TRUE(test::waitUntil([&] { return !window.isVisible(); }));
    // The close that follows the release does not ask the listeners again, or they could hold it
    // anew without end.
    EXPECT_EQ(asked, 1);
}

TEST(EngineHostClose, ACloseNobodyHoldsGoesAtOnce)
{
    QMainWindow window;
    EngineHost host(&window);
    window.show();
    int asked = 0;
    QObject::connect(host.lifecycle(), &AppLifecycle::closeRequested, [&] { ++asked; });
    // With no deferral taken, close() succeeds within the call and needs no event loop.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 1);
}
