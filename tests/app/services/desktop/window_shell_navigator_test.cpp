#include "app/services/desktop/window_shell_navigator.h"
#include "engine/engine_host.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QMainWindow>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(WindowShellNavigatorTest, AClickWaitsForTheFirstFrameAndRaisesTheMinimisedWindow)
{
    QMainWindow window;
    EngineHost host(&window);
    window.setCentralWidget(host.view());
    WindowShellNavigator navigator(&window, host.view(), [] { return nullptr; });
    TaskProbe<void> frame(navigator.firstFrameDrawn());
    EXPECT_FALSE(frame.done());

    window.resize(400, 300);
    window.show();
    runTask(navigator.firstFrameDrawn());
    EXPECT_TRUE(frame.done());

    window.showMinimized();
    drainEvents();
    ASSERT_TRUE(window.isMinimized());
    navigator.raiseWindow();
    drainEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // Without a router there is no location and nowhere to go.
    EXPECT_TRUE(navigator.currentLocation().isEmpty());
    navigator.go(QStringLiteral("/messages"));
}

TEST(WindowShellNavigatorTest, AViewThatGoesBeforeDrawingLeavesNoClickWaiting)
{
    auto window = std::make_unique<QMainWindow>();
    EngineHost host(window.get());
    window->setCentralWidget(host.view());
    WindowShellNavigator navigator(window.get(), host.view(), [] { return nullptr; });
    TaskProbe<void> frame(navigator.firstFrameDrawn());
    window.reset();
    drainEvents();
    EXPECT_TRUE(frame.done());
    navigator.raiseWindow(); // the window is gone: nothing to raise
}

} // namespace
