/*
 * Checks the text input sheet and the controller that ties its field to the caller's content. The
 * sheet calls a builder with itself and a controller; the builder attaches the field and later
 * pops the sheet with a value. That value arrives through the task the opening call returned,
 * which a probe watches. The last controller test works without a sheet, on a plain text editor.
 */
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_sheet_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "framework/routing/overlay_layer.h"
#include "overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// A group-name editor as the screens build it: a title, the field and a save
// button that closes the sheet with the trimmed text.
QWidget *groupNameEditor(QWidget *sheet, OrvatTextController *controller)
{
    auto *content = new QWidget(sheet);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("修改群名称"), content);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    auto *field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("field"));
    field->setPlaceholderText(QStringLiteral("请输入群名称"));
    // From here the controller and the field mirror each other, which lets the save handler read
    // the controller and not the field.
    controller->attach(field);
    auto *save = new QPushButton(QStringLiteral("保存"), content);
    save->setObjectName(QStringLiteral("save"));
    OrvatTheme::applyButtonVariant(save, OrvatButtonVariant::Filled);
    // save is also the context object, so the connection ends with the button. The handler passes
    // the button to popOverlay to tell which overlay to close, and the trimmed text becomes the
    // sheet's result.
    QObject::connect(save, &QPushButton::clicked, save,
                     [save, controller] { popOverlay(save, controller->text().trimmed()); });
    column->addWidget(title);
    column->addWidget(field);
    column->addWidget(save);
    return content;
}

// Types `text` as key presses that carry it (QTest's key clicks take ASCII only).
void typeText(QWidget *target, const QString &text)
{
    // Goes through UTF-16 units one by one, so a character outside the basic plane would arrive as
    // two halves. The texts used here have none.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class TextInputSheetTest : public test::OverlayTestWindow
{
protected:
    using Probe = test::TaskProbe<std::any>;

    // Opens the sheet and lets 300 ms of virtual time pass before handing back the probe. The
    // caller asks the probe whether the sheet has closed and with what value.
    std::unique_ptr<Probe> open(const QString &initialText)
    {
        TextInputSheetOptions options;
        options.initialText = initialText;
        auto probe = std::make_unique<Probe>(
            showTextInputBottomSheet(page, groupNameEditor, OrvatColors::surface, options));
        advance(300ms);
        return probe;
    }

    QLineEdit *field() { return window.findChild<QLineEdit *>(QStringLiteral("field")); }
    // Found by object name in the window's widget tree, so it is null while no sheet is there.
    OrvatTextController *controller()
    {
        return window.findChild<OrvatTextController *>(QStringLiteral("orvat-text-controller"));
    }
};

TEST_F(TextInputSheetTest, StartsWithTheTextAndTheCaretAtItsEndAndReturnsWhatTheContentPops)
{
    auto result = open(QStringLiteral("周末徒步群"));
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), QStringLiteral("周末徒步群"));
    // The initial text has five characters, so 5 is the position after the last one.
    EXPECT_EQ(field()->cursorPosition(), 5);
    EXPECT_FALSE(field()->hasSelectedText());
    EXPECT_EQ(QApplication::focusWidget(), field()) << "the field takes the focus";

    typeText(field(), QStringLiteral("（新） "));
    EXPECT_EQ(controller()->text(), QStringLiteral("周末徒步群（新） "));
    // Four characters were typed, the trailing space included: 5 + 4 = 9.
    EXPECT_EQ(controller()->selection(), TextSelection::collapsed(9));
    clickAt(centreOf(window.findChild<QPushButton *>(QStringLiteral("save"))));
    ASSERT_TRUE(result->done());
    // The builder's handler trims, so the space the controller still held is missing from the
    // result.
    EXPECT_EQ(resultAs<QString>(result->value()), QStringLiteral("周末徒步群（新）"));
}

TEST_F(TextInputSheetTest, DismissingGivesNothingAndTheControllerGoesWithTheSheet)
{
    auto result = open(QString());
    QPointer<OrvatTextController> made = controller();
    ASSERT_FALSE(made.isNull());
    EXPECT_TRUE(made->text().isEmpty());
    typeText(field(), QStringLiteral("草稿"));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(result->done());
    // An empty std::any tells a dismissal apart from saving an empty text, which would hold an
    // empty QString.
    EXPECT_FALSE(result->value().has_value());
    // The controller outlasts the result: it goes when the sheet's deferred deletion runs, so this
    // has to come before the null check.
    finishTransitions();
    EXPECT_TRUE(made.isNull());
}

TEST_F(TextInputSheetTest, TakesTheCallersColourShapeAndHeight)
{
    TextInputSheetOptions options;
    options.cornerRadius = 24;
    options.barrierColor = QColor(0, 0, 0, 0x40);
    const QColor background = OrvatColors::pageBackground;
    auto result = std::make_unique<test::TaskProbe<std::any>>(
        showTextInputBottomSheet(page, groupNameEditor, background, options));
    advance(300ms);
    auto *sheet = window.findChild<OrvatBottomSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->surface()->color(), background);
    EXPECT_EQ(sheet->surface()->cornerRadius(), 24);
    // The sheet touches the window's lower edge; QRect::bottom() is one less than the height
    // there.
    EXPECT_EQ(rectOf(sheet).bottom(), window.height() - 1);
    EXPECT_EQ(rectOf(sheet).height(), sheet->surface()->heightForWidth(window.width()));
    const QImage image = test::renderWidget(window, 1);
    // A quarter black over the page background.
    const QColor barrier = image.pixelColor(5, 5);
    // An alpha of 0x40 leaves 191/255 of what lies beneath, so a channel near 250 comes out near
    // 187, or 0xBB. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(barrier.red(), 0xBB, 2);
    EXPECT_NEAR(barrier.green(), 0xBA, 2);
    EXPECT_NEAR(barrier.blue(), 0xB8, 2);
}

TEST(OrvatTextController, KeepsAPlainTextEditorInStepBothWays)
{
    OrvatTextController controller(QStringLiteral("第一行"));
    QPlainTextEdit editor;
    controller.attach(&editor);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("第一行"));
    // Attaching puts the caret behind the three characters the controller already held.
    EXPECT_EQ(editor.textCursor().position(), 3);

    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral("\n第二行"));
    EXPECT_EQ(controller.text(), QStringLiteral("第一行\n第二行"));
    // The line break counts as one character: 3 + 1 + 3 = 7.
    EXPECT_EQ(controller.selection(), TextSelection::collapsed(7));

    controller.setSelection({0, 3});
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("第一行"));
    controller.setText(QStringLiteral("重写"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("重写"));
    // Setting the text drops the earlier selection from 0 to 3 and leaves the caret at the end of
    // the new two-character text.
    EXPECT_EQ(editor.textCursor().position(), 2);

    // Out-of-range selections are clamped rather than handed to the editor.
    controller.setSelection({-5, 99});
    // Clamped to the current text: -5 becomes 0 and 99 becomes the length, 2.
    EXPECT_EQ(controller.selection(), (TextSelection{0, 2}));
}

TEST_F(TextInputSheetTest, Renders)
{
    // Holds the probe until the picture has been taken; its value is not read.
    auto result = open(QStringLiteral("周末徒步群"));
    snapshot(QStringLiteral("text_input_sheet"));
}

} // namespace
} // namespace orvat
