/*
 * Drives the date and time picker dialogs through real clicks and key presses in a test window.
 * Both fixtures work alike: open() shows a picker and returns a probe on its task, the helpers
 * turn a day, year or value into a point to click, and the test then confirms or cancels and reads
 * the probe. A confirmed dialog yields the chosen value and a cancelled one yields an empty
 * optional. Bad arguments make the task fail before an overlay entry is left behind.
 */
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/pickers/orvat_time_picker.h"
#include "app/utils/argument_error.h"
#include "framework/routing/overlay_layer.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

class DatePickerTest : public test::OverlayTestWindow
{
protected:
    using Probe = test::TaskProbe<std::optional<QDate>>;

    // Returns with the dialog still open; the probe is done only once the dialog is confirmed or
    // cancelled.
    std::unique_ptr<Probe> open(QDate initial, QDate first, QDate last)
    {
        auto probe = std::make_unique<Probe>(showOrvatDatePicker(page, initial, first, last));
        advance(200ms);
        return probe;
    }

    // Looks the dialog up afresh on each call and gives null when the window has none, so it may
    // be used only between open() and the closing of the dialog.
    OrvatDatePickerDialog *picker() { return window.findChild<OrvatDatePickerDialog *>(); }
    // dayRect() is relative to the grid, so the grid's own position in the window is added before
    // clicking.
    void clickDay(QDate date)
    {
        QWidget *grid = picker()->dayGrid();
        clickAt(rectOf(grid).topLeft() + picker()->dayRect(date).center());
    }
    QString headerText()
    {
        return picker()->findChild<QLabel *>(QStringLiteral("orvat-picker-value"))->text();
    }
};

TEST_F(DatePickerTest, ConfirmingGivesTheClickedDateAndCancellingGivesNothing)
{
    auto chosen = open(QDate(2026, 1, 5), QDate(1950, 1, 1), QDate(2026, 12, 31));
    EXPECT_EQ(headerText(), QStringLiteral("1月5日 周一"));
    EXPECT_EQ(picker()->modeButton()->text(), QStringLiteral("2026年1月"));
    clickDay(QDate(2026, 1, 20));
    EXPECT_EQ(picker()->selectedDate(), QDate(2026, 1, 20));
    EXPECT_EQ(headerText(), QStringLiteral("1月20日 周二"));
    EXPECT_FALSE(chosen->done()) << "a day is only chosen with 确定";
    clickAt(centreOf(picker()->confirmButton()));
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QDate(2026, 1, 20));
    // Lets the closed dialog go before the next one opens, since picker() would otherwise have two
    // to choose from.
    finishTransitions();

    // Way 0 cancels with the button, way 1 with Escape.
    for (const int way : {0, 1}) {
        auto cancelled = open(QDate(2026, 1, 5), QDate(1950, 1, 1), QDate(2026, 12, 31));
        // Changes the selection first, so the empty result shows that cancelling discards a real
        // choice.
        clickDay(QDate(2026, 1, 9));
        if (way == 0)
            clickAt(centreOf(picker()->cancelButton()));
        else
            pressKey(Qt::Key_Escape);
        ASSERT_TRUE(cancelled->done());
        EXPECT_EQ(cancelled->value(), std::nullopt);
        finishTransitions();
    }
}

TEST_F(DatePickerTest, DaysOutsideTheRangeCannotBeChosen)
{
    auto chosen = open(QDate(2026, 3, 15), QDate(2026, 3, 10), QDate(2026, 4, 20));
    // 5 March lies before the first allowed day, 10 March, so the click changes nothing.
    clickDay(QDate(2026, 3, 5));
    EXPECT_EQ(picker()->selectedDate(), QDate(2026, 3, 15));
    // The whole of February is before the range, so there is no month to go back to.
    EXPECT_FALSE(picker()->previousMonthButton()->isEnabled());
    clickAt(centreOf(picker()->nextMonthButton()));
    EXPECT_EQ(picker()->displayedMonth(), QDate(2026, 4, 1));
    EXPECT_FALSE(picker()->nextMonthButton()->isEnabled());
    clickDay(QDate(2026, 4, 25));
    // Still the day in March: neither turning the month nor clicking 25 April, past the end, moves
    // the selection.
    EXPECT_EQ(picker()->selectedDate(), QDate(2026, 3, 15));
    // The last day of the range can itself be chosen.
    clickDay(QDate(2026, 4, 20));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QDate(2026, 4, 20));
}

TEST_F(DatePickerTest, ArrowAndPageKeysMoveTheDayWithinTheRange)
{
    auto chosen = open(QDate(2026, 1, 30), QDate(2025, 12, 1), QDate(2026, 2, 10));
    // The keys below go to the focused widget, so the day grid must have the focus as soon as the
    // dialog opens.
    ASSERT_EQ(QApplication::focusWidget(), picker()->dayGrid());
    const struct
    {
        int key;
        QDate expected;
    } steps[] = {
        {Qt::Key_Right, QDate(2026, 1, 31)},  {Qt::Key_Right, QDate(2026, 2, 1)},
        {Qt::Key_Down, QDate(2026, 2, 8)},    {Qt::Key_Down, QDate(2026, 2, 10)}, // clamped
        {Qt::Key_Up, QDate(2026, 2, 3)},      {Qt::Key_PageUp, QDate(2026, 1, 3)},
        {Qt::Key_PageUp, QDate(2025, 12, 3)}, {Qt::Key_Left, QDate(2025, 12, 2)},
        {Qt::Key_Home, QDate(2025, 12, 1)},   {Qt::Key_Left, QDate(2025, 12, 1)},
    };
    // Each step starts from the day the last one left. Down adds a week: 1 February becomes 8
    // February, and the next would be 15 February but is held at the range's end, the 10th. Page
    // Up goes back a month on the same day, from 3 February to 3 January. The final Left stays on
    // 1 December, the first day allowed.
    for (const auto &step : steps) {
        pressKey(step.key);
        EXPECT_EQ(picker()->selectedDate(), step.expected) << step.key;
        // The month on show has to follow the selection, as when Right goes from 31 January to 1
        // February.
        EXPECT_EQ(picker()->displayedMonth(),
                  QDate(step.expected.year(), step.expected.month(), 1));
    }
    // The keypad's Enter, which is a different key code from the Return used in the test above.
    pressKey(Qt::Key_Enter);
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QDate(2025, 12, 1));
}

TEST_F(DatePickerTest, AYearCanBePickedFromTheListOfYears)
{
    auto chosen = open(QDate(2000, 2, 29), QDate(1990, 1, 1), QDate(2010, 12, 31));
    clickAt(centreOf(picker()->modeButton()));
    EXPECT_EQ(picker()->mode(), OrvatDatePickerMode::Year);
    QWidget *years = picker()->yearGrid();
    ASSERT_TRUE(years->isVisible());
    // Asked for only after the switch to years, when the grid is on show.
    const QRect target = picker()->yearRect(2001);
    clickAt(rectOf(years).topLeft() + target.center());
    // Picking a year goes straight back to the days and does not close the dialog.
    EXPECT_EQ(picker()->mode(), OrvatDatePickerMode::Day);
    EXPECT_EQ(picker()->selectedDate(), QDate(2001, 2, 28)) << "29 February has no 2001";
    clickAt(centreOf(picker()->confirmButton()));
    EXPECT_EQ(chosen->value(), QDate(2001, 2, 28));
}

TEST_F(DatePickerTest, BadRangesAreRejectedAndAnInitialDateOutsideIsMovedIn)
{
    // Here the range ends before it starts; the next check passes a null initial date with a good
    // range.
    EXPECT_THROW(OrvatDatePickerDialog(QDate(2026, 1, 1), QDate(2026, 2, 1), QDate(2026, 1, 1)),
                 ArgumentError);
    EXPECT_THROW(OrvatDatePickerDialog(QDate(), QDate(2026, 1, 1), QDate(2026, 2, 1)),
                 ArgumentError);
    // Through the function the error arrives in the task and is not thrown at the caller, so it is
    // read from the probe.
    test::TaskProbe<std::optional<QDate>> failed(
        showOrvatDatePicker(page, QDate(2026, 1, 1), QDate(2027, 1, 1), QDate(2026, 1, 1)));
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(layer->entries().isEmpty());

    // An initial date past the end is no error: 1 May 2030 becomes 30 June 2026, the last day
    // allowed.
    OrvatDatePickerDialog late(QDate(2030, 5, 1), QDate(2026, 1, 1), QDate(2026, 6, 30));
    EXPECT_EQ(late.selectedDate(), QDate(2026, 6, 30));
}

TEST_F(DatePickerTest, Renders)
{
    // The range ends on 25 January, so the picture also covers days that can't be chosen.
    auto chosen = open(QDate(2026, 1, 5), QDate(2025, 1, 1), QDate(2026, 1, 25));
    snapshot(QStringLiteral("date_picker"));

    // Today, by the overlay's clock, is ringed in brand green.
    const QDate today = clock.nowUtc().toLocalTime().date();
    picker()->showMonth(today);
    // Rendered at twice the size, so widget coordinates are doubled to find a pixel.
    const QImage image = test::renderWidget(window, 2);
    const QRect cell = picker()->dayRect(today).translated(rectOf(picker()->dayGrid()).topLeft());
    bool ringed = false;
    // Walks down the cell's middle column from 1 to 4 pixels below its top edge, where the ring
    // should cross. With a top of 100 that is image rows 202 to 208. One pixel whose green exceeds
    // its red by more than 30 is enough.
    for (int y = (cell.top() + 1) * 2; y <= (cell.top() + 4) * 2; ++y) {
        const QColor pixel = image.pixelColor(cell.center().x() * 2, y);
        ringed = ringed || pixel.green() > pixel.red() + 30;
    }
    EXPECT_TRUE(ringed) << today.toString(Qt::ISODate).toStdString();
    // Back to a fixed month, so the next picture doesn't depend on the day the test runs.
    picker()->showMonth(QDate(2026, 1, 1));
    clickAt(centreOf(picker()->modeButton()));
    snapshot(QStringLiteral("date_picker_years"));
}

class TimePickerTest : public test::OverlayTestWindow
{
protected:
    using Probe = test::TaskProbe<std::optional<QTime>>;

    std::unique_ptr<Probe> open(QTime initial)
    {
        auto probe = std::make_unique<Probe>(showOrvatTimePicker(page, initial));
        advance(200ms);
        return probe;
    }

    OrvatTimePickerDialog *picker() { return window.findChild<OrvatTimePickerDialog *>(); }
    // The one grid serves hours and minutes, so what the value means depends on the active segment
    // at the time of the click.
    void clickValue(int value)
    {
        clickAt(rectOf(picker()->valueGrid()).topLeft() + picker()->valueRect(value).center());
    }
};

TEST_F(TimePickerTest, PickingAnHourThenAMinuteGivesThatTime)
{
    auto chosen = open(QTime(9, 30, 45));
    EXPECT_EQ(picker()->selectedTime(), QTime(9, 30)) << "seconds are dropped";
    EXPECT_EQ(picker()->activeSegment(), OrvatTimeSegment::Hour);
    clickValue(14);
    EXPECT_EQ(picker()->activeSegment(), OrvatTimeSegment::Minute) << "on to the minutes";
    clickValue(45);
    EXPECT_EQ(picker()->selectedTime(), QTime(14, 45));
    EXPECT_FALSE(chosen->done());
    // Picking the minute leaves the dialog open, so the time is given only on confirming.
    clickAt(centreOf(picker()->confirmButton()));
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QTime(14, 45));
    finishTransitions();

    auto cancelled = open(QTime(9, 30));
    clickValue(20);
    clickAt(centreOf(picker()->cancelButton()));
    ASSERT_TRUE(cancelled->done());
    EXPECT_EQ(cancelled->value(), std::nullopt);
}

TEST_F(TimePickerTest, TheKeyboardStepsAndTypesTheSegments)
{
    // Close to both upper limits, so a few key presses reach each wrap.
    auto chosen = open(QTime(23, 58));
    ASSERT_EQ(QApplication::focusWidget(), picker()->segmentButton(OrvatTimeSegment::Hour));
    pressKey(Qt::Key_Up);
    EXPECT_EQ(picker()->selectedTime(), QTime(0, 58)) << "hours wrap";
    pressKey(Qt::Key_Right);
    EXPECT_EQ(picker()->activeSegment(), OrvatTimeSegment::Minute);
    pressKey(Qt::Key_Up);
    pressKey(Qt::Key_Up);
    // From 58, two steps up pass 59 and reach 0, while the hour stays at 0.
    EXPECT_EQ(picker()->selectedTime(), QTime(0, 0)) << "minutes wrap on their own";
    pressKey(Qt::Key_Down);
    EXPECT_EQ(picker()->selectedTime(), QTime(0, 59));

    pressKey(Qt::Key_Left);
    // The digits combine: 1 and then 7 make 17, replacing the hour 0 and leaving the minutes at
    // 59.
    pressKey(Qt::Key_1);
    pressKey(Qt::Key_7);
    EXPECT_EQ(picker()->selectedTime(), QTime(17, 59));
    EXPECT_EQ(QApplication::focusWidget(), picker()->segmentButton(OrvatTimeSegment::Minute))
        << "a typed hour moves on to the minutes";
    // One digit is enough here: since 70 and above are not minutes, 7 is taken as 07.
    pressKey(Qt::Key_7); // no minute starts with 7x
    EXPECT_EQ(picker()->selectedTime(), QTime(17, 7));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QTime(17, 7));
}

TEST_F(TimePickerTest, AnInvalidTimeIsRejected)
{
    // A default QTime is invalid, unlike midnight, which is QTime(0, 0).
    test::TaskProbe<std::optional<QTime>> failed(showOrvatTimePicker(page, QTime()));
    EXPECT_TRUE(failed.failed());
    EXPECT_TRUE(layer->entries().isEmpty());
}

TEST_F(TimePickerTest, Renders)
{
    auto chosen = open(QTime(9, 30));
    snapshot(QStringLiteral("time_picker_hours"));
    // Choosing the hour moves on to the minutes, which the second picture needs.
    clickValue(9);
    snapshot(QStringLiteral("time_picker_minutes"));
}

} // namespace
} // namespace orvat
