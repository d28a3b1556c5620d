// How tall the pin list sheet opens: its header and every pin while they fit,
// at most 72 % of the window (the list scrolls beyond), with either trailing
// control (a manager's unpin button or a member's glyph) on its tiles.

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_sheet_surface.h"
#include "app/components/conversation/pins/group_pinned_message_list_sheet.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using Probe = test::TaskProbe<std::optional<GroupPinnedMessageListChoice>>;

// Pins are numbered from 1 and get the ids "p1", "p2" and so on, which tile() relies on. With
// three pins, only the third has a long title and all have senders. With thirty, ten titles are
// long and seven pins have no sender, and pin 12 is both.
QList<GroupPinnedMessageListEntry> pins(int count)
{
    QList<GroupPinnedMessageListEntry> entries;
    for (int i = 1; i <= count; ++i) {
        // Every third preview runs over two lines; every fourth pin has no sender.
        const QString title = i % 3 == 0
                                  ? QStringLiteral("周五下午三点在三楼会议室开会，请大家提前准备好"
                                                   "本周的进度和下周的计划，逾期不候")
                                  : QStringLiteral("置顶消息 %1").arg(i);
        entries.append({QStringLiteral("p%1").arg(i), title,
                        i % 4 == 0 ? QString() : QStringLiteral("成员 %1").arg(i)});
    }
    return entries;
}

class GroupPinnedMessageListSheetTest : public test::OverlayTestWindow
{
protected:
    // The probe holds the running task, so the caller must keep it until the sheet is closed and
    // can then ask whether the task ended.
    std::unique_ptr<Probe> open(int count, bool canManage)
    {
        auto probe = std::make_unique<Probe>(showGroupPinnedMessageList(
            page, new GroupPinnedMessageListSheet(pins(count), canManage)));
        // The time passes before any measuring, so that the sheet is checked where it comes to
        // rest and not on its way in.
        advance(300ms);
        return probe;
    }

    // Null while no sheet is open. scroll(), tile() and sheetRect() use it unchecked, so the tests
    // assert it first. It takes the first sheet found, so each sheet is closed before the next one
    // opens.
    OrvatBottomSheet *sheet() const { return window.findChild<OrvatBottomSheet *>(); }
    QScrollArea *scroll() const { return sheet()->findChild<QScrollArea *>(); }
    QAbstractButton *tile(int number) const
    {
        return sheet()->findChild<QAbstractButton *>(
            QStringLiteral("im_group_message_pin_list_item_p%1").arg(number));
    }
    QRect sheetRect() const { return rectOf(sheet()->surface()); }

    void closeSheet()
    {
        pressKey(Qt::Key_Escape);
        finishTransitions();
    }
};

TEST_F(GroupPinnedMessageListSheetTest, AFewPinsShowWholeUnderTheHeaderWithNothingToScroll)
{
    for (const bool canManage : {false, true}) {
        SCOPED_TRACE(canManage ? "manager" : "member");
        auto shown = open(3, canManage);
        ASSERT_TRUE(sheet());
        const QRect sheetArea = sheetRect();
        // QRect::bottom() is the last row inside the rectangle, so a sheet resting on the edge of
        // a 600 px window ends at 599.
        EXPECT_EQ(sheetArea.bottom(), window.height() - 1);
        EXPECT_LT(sheetArea.height(), int(window.height() * 0.72));
        const QRect header = rectOf(
            sheet()->findChild<QLabel *>(QStringLiteral("im_group_message_pin_list_header")));
        const QRect viewport = rectOf(scroll()->viewport());
        // A maximum of 0 means the list has no hidden part. The sheet must have grown to fit the
        // pins, not merely stayed below its limit.
        EXPECT_EQ(scroll()->verticalScrollBar()->maximum(), 0);
        for (int number = 1; number <= 3; ++number) {
            SCOPED_TRACE(number);
            QAbstractButton *pin = tile(number);
            ASSERT_TRUE(pin);
            const QRect tileArea = rectOf(pin);
            EXPECT_TRUE(viewport.contains(tileArea))
                << "tile at y " << tileArea.y() << " height " << tileArea.height();
            EXPECT_GT(tileArea.top(), header.bottom());
            // Not squeezed and not stretched: each tile is as tall as its text asks.
            EXPECT_EQ(tileArea.height(), pin->heightForWidth(pin->width()));
        }
        // The trailing control sits inside its tile.
        QWidget *trailing = canManage
                                ? static_cast<QWidget *>(sheet()->findChild<QAbstractButton *>(
                                      QStringLiteral("im_group_message_pin_unpin_p2")))
                                : tile(2)->findChild<QLabel *>();
        // A manager's control is looked up by its own object name; a member's glyph is the first
        // label found within the tile.
        ASSERT_TRUE(trailing);
        EXPECT_TRUE(rectOf(tile(2)).contains(rectOf(trailing)));
        EXPECT_GT(trailing->width(), 0);
        closeSheet();
        // Dismissing the sheet must also finish the task that was waiting for a choice.
        EXPECT_TRUE(shown->done());
    }
}

TEST_F(GroupPinnedMessageListSheetTest, ThirtyPinsTakeTheCappedHeightAndTheListScrollsToTheLast)
{
    for (const bool canManage : {false, true}) {
        SCOPED_TRACE(canManage ? "manager" : "member");
        auto shown = open(30, canManage);
        ASSERT_TRUE(sheet());
        // The limit is cut to whole pixels, as the int conversion does: a window of 605 px gives
        // 435.6, so 435.
        EXPECT_EQ(sheetRect().height(), int(window.height() * 0.72));
        EXPECT_EQ(sheetRect().bottom(), window.height() - 1);
        QScrollBar *bar = scroll()->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0);
        // After scrolling to the end, the events are drained so that the tiles have moved before
        // their rectangles are read. Pin 30 must then be wholly visible, with nothing cut off at
        // the bottom.
        bar->setValue(bar->maximum());
        test::drainEvents();
        EXPECT_TRUE(rectOf(scroll()->viewport()).contains(rectOf(tile(30))));
        closeSheet();
        EXPECT_TRUE(shown->done());
    }
}

TEST_F(GroupPinnedMessageListSheetTest, Renders)
{
    auto few = open(3, true);
    snapshot(QStringLiteral("pin_list_sheet_three"));
    closeSheet();
    // The first probe stays alive while the second sheet is shown, so both tasks can be checked at
    // the end.
    auto many = open(30, false);
    snapshot(QStringLiteral("pin_list_sheet_thirty"));
    closeSheet();
    EXPECT_TRUE(few->done());
    EXPECT_TRUE(many->done());
}

} // namespace
} // namespace orvat
