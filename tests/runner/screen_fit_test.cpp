/*
 * Checks centredInScreen, which places a window's content so that content and frame fit the
 * screen, against worked numbers. The frame is rebuilt from the returned content and the margins,
 * then tested for lying inside the screen and in its middle.
 */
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
    // For 1280x800 with the openbox margins, 800 - 20 - 5 leaves a height of 775, so 820 shrinks
    // while the width stays 960. The frame is 962 wide, its left edge is at (1280 - 962) / 2 =
    // 159, and the content starts one border pixel further, at 160.
    const Case cases[] = {
        {"1920x1080", {0, 0, 1920, 1080}, openbox, {480, 137, 960, 820}},
        {"1920x1080, thick frame", {0, 0, 1920, 1080}, thick, {480, 146, 960, 820}},
        {"1920x1080, no frame", {0, 0, 1920, 1080}, {}, {480, 130, 960, 820}},
        {"1920x1080, a panel at the bottom", {0, 0, 1920, 1040}, openbox, {480, 117, 960, 820}},
        {"1280x800", {0, 0, 1280, 800}, openbox, {160, 20, 960, 775}},
        {"1280x800, no frame", {0, 0, 1280, 800}, {}, {160, 0, 960, 800}},
        {"1280x800, top panel", {0, 32, 1280, 768}, thick, {160, 69, 960, 727}},
        {"1366x768", {0, 0, 1366, 768}, openbox, {203, 20, 960, 743}},
        {"1120x900 exactly the frame", {0, 0, 1120, 900}, {80, 40, 80, 40}, {80, 40, 960, 820}},
        {"right of another screen", {1920, 0, 1366, 768}, {}, {2123, 0, 960, 768}},
        {"odd room splits with the extra pixel after", {0, 0, 963, 823}, {}, {1, 1, 960, 820}},
    };
    for (const Case &c : cases) {
        const QRect content = centredInScreen(design, c.available, c.margins);
        EXPECT_EQ(content, c.expected) << c.screen;
        const QRect frame = content.marginsAdded(c.margins);
        EXPECT_TRUE(c.available.contains(frame)) << c.screen;
        // One pixel of difference is allowed for odd room: 960 in a width of 963 leaves 1 on the
        // left and 2 on the right.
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
    // Margins of 60 and 2 need more than the 40 pixels of height there are. The margins are then
    // given up in both directions, and the content fills the whole 800x40.
    const QRect available(0, 0, 800, 40);
    const QRect content = centredInScreen(MainWindow::kDesignSize, available, {2, 60, 2, 2});
    EXPECT_TRUE(available.contains(content));
    EXPECT_EQ(content, QRect(0, 0, 800, 40));
}
