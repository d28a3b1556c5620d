/*
 * Checks where the message action grid is placed and how its overlay opens, runs an action and
 * closes. Placement goes through a plain function, so a parameterized table feeds it anchors and
 * screens and needs no window. The controller tests do need a host widget with an OverlayLayer
 * child, because the barrier has to live inside that host; they then click the barrier and its
 * buttons as a user would. A replaced or closed barrier is deleted later, so deferred deletes are
 * sent by hand before the test looks at what is gone.
 */
#include "app/components/conversation/actions/conversation_message_action_overlay.h"
#include "framework/routing/overlay_layer.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

struct GridCase
{
    const char *name;
    int actions;
    QRect screen;
    QRect anchor;
    int columns;
    int rows;
    // Widths come to 58 per column: 5 columns give 290, 4 give 232 and 2 give 116.
    int width;
    bool below;
};

class ActionGridPlacementTable : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(ActionGridPlacementTable, FitsColumnsRowsAndSideToTheScreen)
{
    const GridCase &c = GetParam();
    const ActionGridPlacement placement = placeActionGrid(c.actions, c.anchor, c.screen);
    EXPECT_EQ(placement.columns, c.columns);
    EXPECT_EQ(placement.rows, c.rows);
    EXPECT_EQ(placement.rect.width(), c.width);
    EXPECT_EQ(placement.below, c.below);
    EXPECT_GE(placement.rect.left(), c.screen.left() + 12);
    // The right margin is checked where the grid and two margins of 12 fit: 290 + 24 = 314 fits in
    // 400, but 116 + 24 = 140 does not fit in 100.
    if (c.width + 24 <= c.screen.width()) {
        EXPECT_LE(placement.rect.right(), c.screen.right() - 12);
    }
    // QRect::bottom() is top + height - 1, hence the + 1. An anchor at y 30 with height 40 has
    // bottom() 69, so the grid starts at 69 + 1 + 18 = 88.
    if (c.below) {
        EXPECT_EQ(placement.rect.top(), c.anchor.bottom() + 1 + 18);
    } else {
        EXPECT_EQ(placement.rect.bottom() + 1, c.anchor.top() - 18);
    }
}

// Seven actions on 300 px: five columns need 314 and do not fit, four need 256 and do, which
// leaves two rows. On the second screen the anchor's y of 150 is 50 below that screen's top at
// 100, so the side must be chosen from the screen's own origin.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionGridPlacementTable,
    ::testing::Values(GridCase{"FiveOnFourHundredMakeOneRow", 5, QRect(0, 0, 400, 800),
                               QRect(100, 400, 200, 40), 5, 1, 290, false},
                      GridCase{"SevenOnThreeHundredMakeTwoRowsOfFour", 7, QRect(0, 0, 300, 800),
                               QRect(50, 400, 200, 40), 4, 2, 232, false},
                      GridCase{"AnchorNearTheTopGoesBelow", 5, QRect(0, 0, 400, 800),
                               QRect(100, 30, 200, 40), 5, 1, 290, true},
                      // Too narrow for two cells: the grid keeps the left margin.
        GridCase{"NarrowScreenStillTwoColumns", 3, QRect(0, 0, 100, 800),
                               QRect(10, 400, 60, 40), 2, 2, 116, false},
                      GridCase{"AnchorAtTheRightEdgeIsClamped", 4, QRect(0, 0, 1000, 800),
                               QRect(900, 400, 100, 40), 4, 1, 232, false},
                      GridCase{"SecondScreenOffsetIsRespected", 5, QRect(1280, 100, 400, 800),
                               QRect(1290, 150, 50, 40), 5, 1, 290, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ActionOverlayController, CellRunsItsActionAfterTheGridClosedAndTheBarrierIsNamed)
{
    ConversationMessageActionOverlayController controller;
    QWidget host;
    new OverlayLayer(&host);
    host.resize(400, 600);
    host.show();
    // Starts true, so the check below fails unless the action ran and saw the grid already closed.
    bool shownWhenRun = true;
    int runs = 0;
    QList<ConversationMessageAction> actions;
    actions.append({QIcon(), QStringLiteral("复制"), [&] {
                        ++runs;
                        shownWhenRun = controller.isShown();
                    }});
    actions.append({QIcon(), QStringLiteral("回复"), [] {}});
    // Taken after the host is shown, so a window added by the grid would change the count.
    const QList<QWidget *> windowsBefore = QApplication::topLevelWidgets();
    controller.show(&host, QRect(host.mapToGlobal(QPoint(100, 300)), QSize(200, 40)), actions);
    ASSERT_TRUE(controller.isShown());
    // Inside the window: a window of its own (translucent over the desktop)
    // turns the screen black where no compositor runs.
    EXPECT_EQ(controller.barrier()->window(), &host);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore.size());
    EXPECT_EQ(controller.barrier()->accessibleName(), QStringLiteral("关闭消息操作菜单"));
    const auto cells = controller.barrier()->findChildren<QToolButton *>();
    ASSERT_EQ(cells.size(), 2);
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(cells.first());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Button);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("复制"));

    QTest::mouseClick(cells.first(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(shownWhenRun);
    EXPECT_FALSE(controller.isShown());
}

TEST(ActionOverlayController, ClickOutsideTheGridOrASecondShowClosesIt)
{
    ConversationMessageActionOverlayController controller;
    QWidget host;
    new OverlayLayer(&host);
    host.resize(400, 600);
    host.show();
    int dismissed = 0;
    QObject::connect(&controller, &ConversationMessageActionOverlayController::dismissed,
                     [&] { ++dismissed; });
    const QList<ConversationMessageAction> actions{{QIcon(), QStringLiteral("复制"), [] {}}};
    controller.show(&host, QRect(100, 300, 200, 40), actions);
    // A QPointer turns null when its widget is deleted, which shows below that the replaced
    // barrier is freed.
    QPointer<QWidget> first = controller.barrier();
    controller.show(&host, QRect(100, 300, 200, 40), actions);
    EXPECT_NE(controller.barrier(), first.data());
    // No event loop runs in the test, and processEvents() alone does not carry out deleteLater()
    // then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The overlay shows its entry on the next turn of the event loop.
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller.barrier()->isVisible());
    QTest::mouseClick(controller.barrier(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(controller.isShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One signal for the grid replaced by the second show(), one for the click on the barrier.
    EXPECT_EQ(dismissed, 2);
    controller.dismiss(); // nothing shown: harmless
}

} // namespace
