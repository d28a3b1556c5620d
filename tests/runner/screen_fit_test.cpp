#include "runner/main_window.h"
#include "runner/screen_fit.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(ScreenFit, TheWholeFrameLiesInsideTheScreenCentredAndTheContentShrinksOnlyWhereItMust)
{
    const QSize design = MainWindow::kDesignSize;
    const QMargins openbox(1, 20, 1, 5); // a thin border and a title bar
    const QMargins thick(4, 37, 4, 4);
    struct Case
    {
        const char *screen;
        QRect available;
        QMargins margins;
        QRect expected; // the content
    };
    const Case cases[] = {
        {"1920x1080", {0, 0, 1920, 1080}, openbox, {320, 137, 1280, 820}},
        {"1920x1080, thick frame", {0, 0, 1920, 1080}, thick, {320, 146, 1280, 820}},
        {"1920x1080, no frame", {0, 0, 1920, 1080}, {}, {320, 130, 1280, 820}},
        {"1920x1080, a panel at the bottom", {0, 0, 1920, 1040}, openbox, {320, 117, 1280, 820}},
        {"1280x800", {0, 0, 1280, 800}, openbox, {1, 20, 1278, 775}},
        {"1280x800, no frame", {0, 0, 1280, 800}, {}, {0, 0, 1280, 800}},
        {"1280x800, top panel", {0, 32, 1280, 768}, thick, {4, 69, 1272, 727}},
        {"1366x768", {0, 0, 1366, 768}, openbox, {43, 20, 1280, 743}},
        {"1440x900 exactly the frame", {0, 0, 1440, 900}, {80, 40, 80, 40}, {80, 40, 1280, 820}},
        {"right of another screen", {1920, 0, 1366, 768}, {}, {1963, 0, 1280, 768}},
        {"odd room splits with the extra pixel after", {0, 0, 1283, 823}, {}, {1, 1, 1280, 820}},
    };
    for (const Case &c : cases) {
        const QRect content = centredInScreen(design, c.available, c.margins);
        EXPECT_EQ(content, c.expected) << c.screen;
        const QRect frame = content.marginsAdded(c.margins);
        EXPECT_TRUE(c.available.contains(frame)) << c.screen;
        EXPECT_LE(
            std::abs((frame.left() - c.available.left()) - (c.available.right() - frame.right())),
            1)
            << c.screen << ": not centred across";
        EXPECT_LE(
            std::abs((frame.top() - c.available.top()) - (c.available.bottom() - frame.bottom())),
            1)
            << c.screen << ": not centred down";
    }
}

TEST(ScreenFit, AFrameNoScreenCanHoldStillLeavesTheContentOnTheScreen)
{
    const QRect available(0, 0, 800, 40);
    const QRect content = centredInScreen(MainWindow::kDesignSize, available, {2, 60, 2, 2});
    EXPECT_TRUE(available.contains(content));
    EXPECT_EQ(content, QRect(0, 0, 800, 40));
}
