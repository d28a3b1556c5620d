// Run once per screen size: the offscreen platform reads its screens when the
// application starts, from the file named in QT_QPA_PLATFORM (see CMakeLists.txt).
#include "engine/engine_host.h"
#include "runner/main_window.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace orvat;

TEST(MainWindowOnASmallScreen, OpensWhollyInsideTheScreenAsLargeAsItFits)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect design = MainWindow::kDesignFrame;
    ASSERT_FALSE(available.contains(design)) << "this screen is not smaller than the design frame";

    MainWindow window;
    window.attachEngine();
    window.show();
    test::drainEvents();

    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "window frame " << frame.x() << "," << frame.y()
                                           << " " << frame.width() << "x" << frame.height();
    // Shrunk only where the screen is too small.
    const QRect content = window.geometry();
    const QMargins margins(content.left() - frame.left(), content.top() - frame.top(),
                           frame.right() - content.right(), frame.bottom() - content.bottom());
    EXPECT_EQ(window.size(), design.size().boundedTo(available.marginsRemoved(margins).size()));
}
