// The range sheet on its own: its grid (Monday first, cells keyed and read
// out by date, arrows moving between enabled days), the month bar and list,
// the fields and their layout, and what it answers.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/pages/companion/calendar/companion_calendar_grid.h"
#include "app/pages/companion/calendar/companion_date_range_sheet.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Shows a sheet at a fixed date and keeps what it answers. The callback holds a pointer to the
// fixture, so a fixture must stay where it was built and not be copied or moved.
struct SheetFixture
{
    // The given first day stands in for today, so the tests don't depend on the clock. By default
    // the last day is 16 December 2027, and 420 is wide enough for the two fields to sit side by
    // side.
    explicit SheetFixture(QDate first = QDate(2026, 12, 16), QDate initial = QDate(2026, 12, 16),
                          int width = 420)
        : sheet(first, initial, first.addDays(365),
                [this](std::optional<CompanionDateRange> range) {
                    answered = true;
                    answer = range;
                })
    {
        test::applyAppTheme();
        sheet.resize(width, 720);
        sheet.show();
        // Pending show and layout events are handled here, so that the tests read real positions
        // and sizes.
        QApplication::processEvents();
    }

    // Cells are found by the ISO date in their object name; the result is null when there is no
    // cell for that date.
    CompanionDayCell *day(const char *date) const
    {
        return sheet.findChild<CompanionDayCell *>(QStringLiteral("range-day-") +
                                                   QString::fromLatin1(date));
    }
    // A real click, so a disabled cell ignores it as it would for a user. ASSERT_NE leaves just
    // this helper, and the calling test goes on after a missing cell.
    void tap(const char *date)
    {
        CompanionDayCell *cell = day(date);
        ASSERT_NE(cell, nullptr) << date;
        QTest::mouseClick(cell, Qt::LeftButton);
    }

    // Built before the two members below, so the callback may run only once the whole fixture
    // exists.
    CompanionDateRangeSheet sheet;
    bool answered = false;
    // Empty both before any answer and after a cancel; answered tells the two apart.
    std::optional<CompanionDateRange> answer;
};

TEST(CompanionDateRangeSheetTest, TheGridIsMondayFirstAndKeyedByDate)
{
    SheetFixture f;
    EXPECT_EQ(f.sheet.visibleMonth(), QDate(2026, 12, 1));
    EXPECT_EQ(f.sheet.monthButton()->text(), QStringLiteral("2026年12月"));
    const QList<CompanionDayCell *> cells = f.sheet.grid()->cells();
    // Only real days get a cell; the blank before 1 December has none. That 1 blank and 31 days
    // make 32, which takes 5 rows.
    ASSERT_EQ(cells.size(), 31);
    EXPECT_EQ(f.sheet.grid()->rowCount(), 5);
    EXPECT_GE(f.sheet.grid()->rowHeight(), 48);
    EXPECT_EQ(cells[0]->objectName(), QStringLiteral("range-day-2026-12-01"));
    EXPECT_EQ(cells[0]->accessibleName(), QStringLiteral("2026年12月1日"));
    // 1 December 2026 is a Tuesday: the second column.
    EXPECT_GT(cells[0]->geometry().left(), f.day("2026-12-07")->geometry().left());
    EXPECT_GT(f.day("2026-12-07")->geometry().top(), f.day("2026-12-06")->geometry().top())
        << "Sunday ends the first row";
    // Days before today are not offered; nor is the month before.
    EXPECT_FALSE(f.day("2026-12-15")->isEnabled());
    EXPECT_TRUE(f.day("2026-12-16")->isEnabled());
    EXPECT_FALSE(f.sheet.previousButton()->isEnabled());
    EXPECT_TRUE(f.sheet.nextButton()->isEnabled());
    EXPECT_EQ(f.sheet.statusLabel()->text(), QStringLiteral("请选择开始日期"));
    // Confirming needs a complete range, and opening on an initial date does not choose one.
    EXPECT_FALSE(f.sheet.confirmButton()->isEnabled());
    test::saveSnapshots(f.sheet, QStringLiteral("companion_date_range_sheet"));
}

TEST(CompanionDateRangeSheetTest, AStartThenAnEndCountsTheDaysAndConfirms)
{
    SheetFixture f;
    f.tap("2026-12-18");
    EXPECT_EQ(f.sheet.statusLabel()->text(), QStringLiteral("请选择结束日期"));
    EXPECT_TRUE(f.day("2026-12-18")->isChecked());
    // 17 December is after the first allowed day, so it is the chosen start alone that rules it
    // out.
    EXPECT_FALSE(f.day("2026-12-17")->isEnabled()) << "before the start while picking the end";
    EXPECT_TRUE(f.sheet.endField()->text().contains(QStringLiteral("请选择结束日期")));
    f.tap("2026-12-20");
    EXPECT_EQ(f.sheet.statusLabel()->text(), QStringLiteral("已选 3 天 · 含首尾日期，全天可接"));
    // The spoken name has to change along with the text, or a screen reader would keep reading the
    // earlier prompt.
    EXPECT_EQ(f.sheet.statusLabel()->accessibleName(), f.sheet.statusLabel()->text());
    EXPECT_TRUE(f.sheet.startField()->text().contains(QStringLiteral("2026年12月18日")));
    EXPECT_TRUE(f.sheet.endField()->text().contains(QStringLiteral("2026年12月20日")));
    // A day between the ends is drawn as part of the range but is not checked, unlike the start
    // above.
    EXPECT_TRUE(f.day("2026-12-19")->look().inRange);
    EXPECT_FALSE(f.day("2026-12-19")->isChecked());
    // Stops the test here if the button is disabled, as the click below would then give no answer.
    ASSERT_TRUE(f.sheet.confirmButton()->isEnabled());
    QTest::mouseClick(f.sheet.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(f.answered);
    // The comparison also fails on an empty answer. The outer parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(f.answer, (CompanionDateRange{QDate(2026, 12, 18), QDate(2026, 12, 20)}));
}

TEST(CompanionDateRangeSheetTest, CancelAndCloseAnswerNothing)
{
    // A full range is picked first, so the sheet has something to return and an empty answer can
    // come only from the button pressed.
    for (const QString &name : {QStringLiteral("range-cancel"), QStringLiteral("range-close")}) {
        SheetFixture f;
        f.tap("2026-12-18");
        f.tap("2026-12-19");
        auto *button = f.sheet.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(f.answered) << name.toStdString();
        EXPECT_FALSE(f.answer) << name.toStdString();
    }
}

TEST(CompanionDateRangeSheetTest, TheLastMonthEndsAtTodayPlus365)
{
    SheetFixture f;
    // Twelve clicks lead from December 2026 to December 2027. The limit of 20 keeps the test from
    // running forever if the button never becomes disabled.
    for (int i = 0; i < 20 && f.sheet.nextButton()->isEnabled(); ++i)
        QTest::mouseClick(f.sheet.nextButton(), Qt::LeftButton);
    EXPECT_EQ(f.sheet.visibleMonth(), QDate(2027, 12, 1));
    EXPECT_FALSE(f.sheet.nextButton()->isEnabled());
    // 16 December 2026 plus 365 days is 16 December 2027, and that day itself is still allowed.
    EXPECT_TRUE(f.day("2027-12-16")->isEnabled());
    EXPECT_FALSE(f.day("2027-12-17")->isEnabled());
    f.tap("2027-12-17");
    EXPECT_FALSE(f.sheet.choice().start());
}

TEST(CompanionDateRangeSheetTest, TheMonthListShowsEveryMonthAndTheFieldsShowTheirMonth)
{
    SheetFixture f;
    QTest::mouseClick(f.sheet.monthButton(), Qt::LeftButton);
    ASSERT_TRUE(f.sheet.showsMonthList());
    QStringList months;
    for (QPushButton *button : f.sheet.findChildren<QPushButton *>()) {
        if (button->objectName().startsWith(QLatin1String("range-month-")))
            months << button->text();
    }
    // The range starts and ends in mid-December, so December appears twice, once for each year: 13
    // months, not 12.
    EXPECT_EQ(months.size(), 13);
    EXPECT_EQ(months.first(), QStringLiteral("2026年12月"));
    EXPECT_EQ(months.last(), QStringLiteral("2027年12月"));
    auto *march = f.sheet.findChild<QPushButton *>(QStringLiteral("range-month-2027-03"));
    ASSERT_NE(march, nullptr);
    QTest::mouseClick(march, Qt::LeftButton);
    EXPECT_FALSE(f.sheet.showsMonthList());
    EXPECT_EQ(f.sheet.visibleMonth(), QDate(2027, 3, 1));
    f.tap("2027-03-04");

    // The start field shows the start's month and the next tap is a start again.
    QTest::mouseClick(f.sheet.monthButton(), Qt::LeftButton);
    // One click does two things here: it closes the open list and moves from March to April.
    QTest::mouseClick(f.sheet.nextButton(), Qt::LeftButton);
    EXPECT_FALSE(f.sheet.showsMonthList()) << "the month bar closes the list";
    EXPECT_EQ(f.sheet.visibleMonth(), QDate(2027, 4, 1));
    QTest::mouseClick(f.sheet.startField(), Qt::LeftButton);
    // The start is 4 March, so the sheet goes back from April to show it.
    EXPECT_EQ(f.sheet.visibleMonth(), QDate(2027, 3, 1));
    EXPECT_FALSE(f.sheet.choice().picksEnd());
    // 1 March is before the current start, yet it is enabled because the next tap replaces that
    // start.
    EXPECT_TRUE(f.day("2027-03-01")->isEnabled());
    f.tap("2027-03-02");
    EXPECT_EQ(f.sheet.choice().start(), QDate(2027, 3, 2));
    QTest::mouseClick(f.sheet.endField(), Qt::LeftButton);
    EXPECT_TRUE(f.sheet.choice().picksEnd());
}

TEST(CompanionDateRangeSheetTest, FieldsStackWhenNarrowOrAtLargeText)
{
    SheetFixture wide;
    EXPECT_FALSE(wide.sheet.fieldsStacked());
    EXPECT_EQ(wide.sheet.startField()->geometry().top(), wide.sheet.endField()->geometry().top());
    // Text of 14 grows to 22.4 at this scale, past the limit of 21, so the fields stack. At 1.5 it
    // is exactly 21, which still fits side by side, and the layout has to switch back.
    wide.sheet.setTextScale(1.6);
    EXPECT_TRUE(wide.sheet.fieldsStacked());
    // 24 + 22.4 cut to a whole number is 46, the least height a row may have at this scale.
    EXPECT_GE(wide.sheet.grid()->rowHeight(), int(24 + 14 * 1.6));
    wide.sheet.setTextScale(1.5); // exactly 21
    EXPECT_FALSE(wide.sheet.fieldsStacked());

    SheetFixture narrow(QDate(2026, 12, 16), QDate(2026, 12, 16), 300);
    // Makes sure that the sheet really took the narrow width; a larger minimum width would make
    // the stacking check meaningless.
    EXPECT_EQ(narrow.sheet.width(), 300);
    EXPECT_TRUE(narrow.sheet.fieldsStacked());
    EXPECT_GT(narrow.sheet.endField()->geometry().top(),
              narrow.sheet.startField()->geometry().top());
}

TEST(CompanionDateRangeSheetTest, ArrowKeysMoveBetweenEnabledDays)
{
    SheetFixture f;
    f.tap("2026-12-20");
    f.day("2026-12-20")->setFocus();
    // Each key goes to whatever has the focus, so each step starts where the last one ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), f.day("2026-12-21"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.day("2026-12-28"));
    // The first press goes from the 28th to the 21st. The second would reach the 14th, which is
    // disabled, so the focus stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), f.day("2026-12-21"))
        << "days before the start are disabled while the end is picked";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(f.sheet.choice().end(), QDate(2026, 12, 21)) << "the keyboard taps as a click";
    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(f.day("2026-12-21"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Button);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("2026年12月21日"));
    EXPECT_TRUE(cell->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.day("2026-12-01"))->state().disabled);
    // Pressing through assistive technology taps like a click.
    QAccessibleInterface *later = QAccessible::queryAccessibleInterface(f.day("2026-12-24"));
    ASSERT_NE(later->actionInterface(), nullptr);
    later->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.sheet.choice().end(), QDate(2026, 12, 24));
    // A press through the accessible interface comes without a mouse event, so the rule for
    // disabled days has to hold on this path too.
    QAccessibleInterface *past = QAccessible::queryAccessibleInterface(f.day("2026-12-10"));
    past->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.sheet.choice().end(), QDate(2026, 12, 24)) << "a disabled day does nothing";
}

} // namespace
} // namespace orvat
