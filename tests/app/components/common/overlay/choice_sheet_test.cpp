/*
 * Checks a bottom sheet that offers a list of options and gives back the chosen value, or nothing
 * when dismissed. The fixture's open() shows the sheet over the page and returns a probe on the
 * pending result; the tests then click, type or drag and read the probe. Rows are looked up by
 * object name in the whole window, so a sheet that is still closing has to be finished before the
 * next one opens. Size limits, scrolling and the rounded corners are checked on the same live
 * window.
 */
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_sheet_surface.h"
#include "framework/routing/overlay_layer.h"
#include "overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Unknown is a real option here. It differs from std::nullopt, which stands for no selection going
// in and for a dismissal coming out.
enum class Gender { Unknown, Male, Female };

using GenderChoice = OrvatChoice<Gender>;
// The order of this list sets the row indexes, and it differs from the enum order: row 0 is Male,
// row 1 Female and row 2 Unknown.
const std::vector<GenderChoice> genders = {
    {Gender::Male, QStringLiteral("男")},
    {Gender::Female, QStringLiteral("女")},
    {Gender::Unknown, QStringLiteral("保密")},
};

class ChoiceSheetTest : public test::OverlayTestWindow
{
protected:
    using Probe = test::TaskProbe<std::optional<Gender>>;

    // Shows the sheet and lets its opening transition run, so the rows are in place on return. The
    // result stays pending until a row is chosen or the sheet is dismissed.
    std::unique_ptr<Probe> open(std::optional<Gender> selected,
                                std::vector<GenderChoice> options = genders)
    {
        auto probe = std::make_unique<Probe>(
            showOrvatChoiceSheet(page, QStringLiteral("选择性别"), options, selected));
        advance(300ms);
        return probe;
    }

    OrvatBottomSheet *sheet() { return window.findChild<OrvatBottomSheet *>(); }
    // Gives null when no sheet with such a row exists, for example after a closed sheet has been
    // deleted.
    QAbstractButton *row(int index)
    {
        return window.findChild<QAbstractButton *>(QStringLiteral("orvat-choice-%1").arg(index));
    }
    // Reads the checked state of the first rows in order. The sheet must be open with at least
    // count rows, because the pointers are not tested here.
    QList<bool> marks(int count)
    {
        QList<bool> result;
        for (int i = 0; i < count; ++i)
            result << row(i)->isChecked();
        return result;
    }
};

// The Unknown and std::nullopt cases belong together: the first must mark row 2, while the second
// must leave all three rows unmarked.
TEST_F(ChoiceSheetTest, MarksExactlyTheSelectedOption)
{
    const struct
    {
        std::optional<Gender> selected;
        QList<bool> expected;
    } cases[] = {
        {Gender::Female, {false, true, false}},
        {Gender::Unknown, {false, false, true}},
        {std::nullopt, {false, false, false}},
    };
    for (const auto &c : cases) {
        auto result = open(c.selected);
        EXPECT_EQ(marks(3), c.expected);
        pressKey(Qt::Key_Escape);
        // Removes this sheet before the next round, so that row() cannot find its rows instead of
        // the new ones.
        finishTransitions();
        EXPECT_TRUE(result->done());
    }
}

TEST_F(ChoiceSheetTest, ClickingARowChoosesItsValueAndDismissingGivesNothing)
{
    auto chosen = open(Gender::Male);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("orvat-choice-sheet-title"))->text(),
              QStringLiteral("选择性别"));
    clickAt(centreOf(row(1)));
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), Gender::Female);
    // The closing sheet may or may not still hold its rows at this point, so both states are
    // accepted; a row that remains must not have taken over the check mark.
    EXPECT_TRUE(row(1) == nullptr || !row(1)->isChecked()) << "a click does not toggle the mark";
    finishTransitions();
    EXPECT_EQ(sheet(), nullptr);

    auto byEscape = open(Gender::Male);
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(byEscape->done());
    EXPECT_EQ(byEscape->value(), std::nullopt);
    finishTransitions();

    auto byBarrier = open(Gender::Male);
    // A sheet is at most three quarters of the window high, so in a window of 640 it starts at y
    // 160 or lower, and this point is on the barrier.
    clickAt(QPoint(20, 20));
    ASSERT_TRUE(byBarrier->done());
    EXPECT_EQ(byBarrier->value(), std::nullopt);
    finishTransitions();

    QSignalSpy pageClicks(page, &QPushButton::clicked);
    EXPECT_EQ(pageClicks.count(), 0);
}

// Walks the focus from row 1 to row 2, where a further Down does not wrap round, and then to row 0
// with Home. Return chooses the focused row, Male, although Female was the selected one.
TEST_F(ChoiceSheetTest, ArrowKeysMoveBetweenRowsAndEnterChooses)
{
    auto chosen = open(Gender::Female);
    EXPECT_EQ(QApplication::focusWidget(), row(1)) << "the focus starts on the selected row";
    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), row(2));
    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), row(2)) << "the last row stays";
    pressKey(Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), row(0));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), Gender::Male);
}

TEST_F(ChoiceSheetTest, ADragDownClosesTheSheetAndAShortOneSpringsBack)
{
    auto chosen = open(std::nullopt);
    OrvatBottomSheet *bottom = sheet();
    const QRect sheetRect = rectOf(bottom);
    // QRect::bottom() is top + height - 1, so a sheet that touches the lower window edge ends at
    // 639, not 640.
    EXPECT_EQ(sheetRect.bottom(), window.height() - 1);
    // A point in the middle, 10 px below the sheet's top edge, where a drag can start without
    // pressing a row.
    const QPoint handle(sheetRect.center().x(), sheetRect.top() + 10);

    // A short drag: the sheet follows, then settles back.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, handle);
    QTest::mouseMove(window.windowHandle(), handle + QPoint(0, 30));
    test::drainEvents();
    // The surface moves inside the sheet widget, so its y is the drag distance itself: 30 while
    // held, and 0 again after the spring-back.
    EXPECT_EQ(bottom->surface()->y(), 30);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, handle + QPoint(0, 30));
    advance(300ms);
    EXPECT_EQ(bottom->surface()->y(), 0);
    EXPECT_FALSE(chosen->done());

    // A long one closes it with nothing.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, handle);
    // Half the sheet's height is far enough to close it on release. The same start point still
    // works because the short drag left the sheet where it was.
    QTest::mouseMove(window.windowHandle(), handle + QPoint(0, sheetRect.height() / 2));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {},
                        handle + QPoint(0, sheetRect.height() / 2));
    test::drainEvents();
    // The result arrives with the release; the closing transition need not finish first.
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), std::nullopt);
}

TEST_F(ChoiceSheetTest, ALongListIsLimitedToThreeQuartersOfTheWindowAndScrolls)
{
    std::vector<GenderChoice> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({Gender::Unknown, QStringLiteral("选项 %1").arg(i + 1)});
    // With 30 rows the content is higher than the limit of 640 * 0.75 = 480, so the sheet stops
    // there and the rest has to scroll.
    auto chosen = open(std::nullopt, many);
    const QRect sheetRect = rectOf(sheet());
    EXPECT_EQ(sheetRect.height(), int(window.height() * 0.75));
    EXPECT_EQ(sheetRect.width(), window.width());
    auto *scroll = sheet()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // No option is selected, so the test sets the starting focus itself instead of depending on a
    // default.
    row(0)->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_End);
    EXPECT_EQ(QApplication::focusWidget(), row(29));
    // Maps the centre of the row into viewport coordinates. Focus alone would not prove that the
    // row is visible.
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        row(29)->mapTo(scroll->viewport(), row(29)->rect().center())))
        << "the focused row scrolls into view";

    // On a wide window the sheet keeps a readable width, centred.
    pressKey(Qt::Key_Escape);
    finishTransitions();
    window.resize(1000, 640);
    // Lets the resize reach the layout and the layer before the next sheet is measured.
    test::drainEvents();
    auto again = open(std::nullopt);
    EXPECT_EQ(rectOf(sheet()).width(), OrvatBottomSheet::maxWidth);
    // The space left over is split evenly between both sides. In the narrow window above, the
    // sheet took the full width instead.
    EXPECT_EQ(rectOf(sheet()).left(), (1000 - OrvatBottomSheet::maxWidth) / 2);
}

TEST_F(ChoiceSheetTest, Renders)
{
    std::vector<GenderChoice> options = genders;
    // Repeats the value Unknown on purpose of the label: Female is selected, so neither of the two
    // Unknown rows is marked.
    options.push_back({Gender::Unknown, QStringLiteral("一个很长很长的选项名称，用来检查省略号")});
    auto chosen = open(Gender::Female, options);
    snapshot(QStringLiteral("choice_sheet"));
    // The sheet's top corners are rounded: the very corner shows the barrier.
    const QImage image = test::renderWidget(window, 2);
    const QRect sheetRect = rectOf(sheet());
    EXPECT_NE(image.pixelColor(sheetRect.topLeft() * 2), QColor(Qt::white));
    // At 20 px in from both edges the point is past the corner's curve and shows the white sheet.
    EXPECT_EQ(image.pixelColor((sheetRect.topLeft() + QPoint(20, 20)) * 2), QColor(Qt::white));
    EXPECT_EQ(sheet()->surface()->cornerRadius(), OrvatSheetSurface::defaultCornerRadius);
}

} // namespace
} // namespace orvat
