#include "runner/main_window.h"
#include "runner/screen_fit.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(ScreenFit, KeepsWhatFitsAndMovesAndShrinksTheRestIntoTheScreen)
{
    const QRect design = MainWindow::kDesignFrame;
    const QMargins frame(2, 30, 2, 2); // borders and a title bar
    struct Case
    {
        const char *screen;
        QRect available;
        QMargins margins;
        QRect expected;
    };
    const Case cases[] = {
        {"1920x1080", {0, 0, 1920, 1080}, frame, design},
        {"1440x910 exactly", {0, 0, 1440, 910}, {}, design},
        {"1366x768", {0, 0, 1366, 768}, {}, {86, 0, 1280, 768}},
        {"1366x768 with frame", {0, 0, 1366, 768}, frame, {84, 30, 1280, 736}},
        {"1280x800", {0, 0, 1280, 800}, {}, {0, 0, 1280, 800}},
        {"1280x800, top panel", {0, 32, 1280, 768}, frame, {2, 62, 1276, 736}},
        {"right of another screen", {1920, 0, 1366, 768}, {}, {1920, 0, 1280, 768}},
        {"smaller than the frame in both ways", {0, 0, 800, 600}, {}, {0, 0, 800, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitToScreen(design, c.available, c.margins), c.expected) << c.screen;
}
