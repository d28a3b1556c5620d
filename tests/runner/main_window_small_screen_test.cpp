// Run once per screen size: the offscreen platform reads its screens when the
// application starts, from the file named in QT_QPA_PLATFORM (see CMakeLists.txt).
#include "engine/engine_host.h"
#include "runner/main_window.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace orvat;

TEST(MainWindowOnASmallScreen, OpensWhollyInsideTheScreenCentredAndAsLargeAsItFits)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize design = MainWindow::kDesignSize;
    ASSERT_FALSE(design.width() <= available.width() && design.height() <= available.height())
        << "this screen is not smaller than the design size";

    MainWindow window;
    window.attachEngine();
    window.show();
    test::drainEvents();

    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "window frame " << frame.x() << "," << frame.y()
                                           << " " << frame.width() << "x" << frame.height();
    EXPECT_LE(std::abs((frame.left() - available.left()) - (available.right() - frame.right())), 1);
    EXPECT_LE(std::abs((frame.top() - available.top()) - (available.bottom() - frame.bottom())), 1);
    // Shrunk only where the screen is too small.
    const QRect content = window.geometry();
    const QMargins margins(content.left() - frame.left(), content.top() - frame.top(),
                           frame.right() - content.right(), frame.bottom() - content.bottom());
    EXPECT_EQ(window.size(), design.boundedTo(available.marginsRemoved(margins).size()));
}
