// Under an X server with a window manager (with_window_manager.sh starts one
// per screen size): the frame is the window manager's, known only once the
// window is mapped.
#include "engine/engine_host.h"
#include "runner/main_window.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace orvat;

namespace {
// True when the gaps on opposite sides differ by at most one pixel. The right and bottom of a
// QRect are the last pixel inside it, so a frame from 1 to 960 in a room from 0 to 962 has gaps of
// 1 and 2 and passes.
bool centredIn(const QRect &frame, const QRect &available)
{
    return std::abs((frame.left() - available.left()) - (available.right() - frame.right())) <= 1 &&
           std::abs((frame.top() - available.top()) - (available.bottom() - frame.bottom())) <= 1;
}
} // namespace

TEST(MainWindowUnderAWindowManager, ItsWholeFrameTitleBarIncludedLiesOnTheScreenCentred)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs X11 and a window manager: run through with_window_manager.sh";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    MainWindow window;
    window.attachEngine();
    window.show();
    // The window manager answers our placements in its own time.
    const auto placed = [&] {
        // Until the window manager has added its frame, the frame and the content are the same
        // rectangle; asking for a difference keeps the wait from ending too early.
        const QRect frame = window.frameGeometry();
        return window.isPlacementSettled() && frame != window.geometry() &&
               available.contains(frame) && centredIn(frame, available);
    };
    const bool ok = test::waitUntil(placed);
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    ASSERT_TRUE(ok) << "screen " << available.width() << "x" << available.height() << ", frame "
                    << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                    << frame.height() << ", content " << content.x() << "," << content.y() << " "
                    << content.width() << "x" << content.height();
    // Measured from the real frame, because its thickness is up to the window manager.
    const QMargins margins(content.left() - frame.left(), content.top() - frame.top(),
                           frame.right() - content.right(), frame.bottom() - content.bottom());
    EXPECT_GT(margins.top(), 0) << "no title bar: the window manager did not frame the window";
    // Each direction is cut only as needed: with 1280x775 left beside the frame, 960x820 becomes
    // 960x775.
    EXPECT_EQ(window.size(),
              MainWindow::kDesignSize.boundedTo(available.marginsRemoved(margins).size()));
}
