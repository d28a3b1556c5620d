/*
 * Builds input fields and checks what a user and assistive technology get from them: the
 * accessible name, the error line, the outline colour, the focus behaviour and the geometry.
 * Positions come from sizeHint(), boxRect() and the editor's geometry, colours from an image
 * rendered at a ratio of 2. Before positions or pixels are read, a field is sized, shown and its
 * events drained, so that the layout has settled. The last test makes no checks and saves a
 * picture to look at.
 */
#include "app/components/common/input/orvat_input_field.h"
#include "app/constants/orvat_colors.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A widget without an accessible interface gives an empty string, so the comparison fails instead
// of the test crashing on a null pointer.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

class InputFieldTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }
};

TEST_F(InputFieldTest, TheEditorIsNamedByItsLabelOrElseItsHint)
{
    OrvatInputField labelled(
        orvatInputDecoration(QStringLiteral("请输入手机号"), QStringLiteral("手机号")));
    EXPECT_EQ(accessibleName(labelled.editor()), QStringLiteral("手机号"));
    EXPECT_EQ(labelled.lineEdit()->placeholderText(), QStringLiteral("请输入手机号"));
    auto *label = labelled.findChild<QLabel *>(QStringLiteral("orvat_input_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("手机号"));
    EXPECT_EQ(label->buddy(), labelled.editor());

    // With no label text the hint has to serve as the name. The label widget still exists but is
    // hidden, which isHidden() reports even though this field is not shown.
    OrvatInputField search(
        orvatInputDecoration(QStringLiteral("搜索用户、群组"), QString(), OrvatInputKind::Search));
    EXPECT_EQ(accessibleName(search.editor()), QStringLiteral("搜索用户、群组"));
    EXPECT_TRUE(search.findChild<QLabel *>(QStringLiteral("orvat_input_label"))->isHidden());
}

TEST_F(InputFieldTest, AnErrorShowsBelowTheBoxAndBecomesTheDescription)
{
    OrvatInputField field(
        orvatInputDecoration(QStringLiteral("6位验证码"), QStringLiteral("验证码")));
    field.resize(320, field.sizeHint().height());
    field.show();
    test::drainEvents();
    // Kept as the baseline: the field must grow for the message and return to exactly this height
    // once the message is cleared.
    const int plainHeight = field.sizeHint().height();
    auto *error = field.findChild<QLabel *>(QStringLiteral("orvat_input_error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isHidden());

    field.setErrorText(QStringLiteral("请输入6位验证码"));
    // The field is a top-level widget with no layout around it, so the test has to give it the
    // extra height itself.
    field.resize(320, field.sizeHint().height());
    EXPECT_GT(field.sizeHint().height(), plainHeight);
    EXPECT_TRUE(error->isVisible());
    EXPECT_GT(error->y(), field.boxRect().bottom());
    EXPECT_EQ(field.editor()->accessibleDescription(), QStringLiteral("请输入6位验证码"));
    // The outline turns to the error colour (left edge, halfway down the box).
    const QImage image = test::renderWidget(field, 2);
    // boxRect() is in logical pixels and the image has two per unit: a box with top 20 and height
    // 40 is sampled at y = (20 + 20) * 2 = 80.
    const QRect box = field.boxRect();
    EXPECT_EQ(image.pixelColor(0, (box.top() + box.height() / 2) * 2), OrvatColors::error);

    field.setErrorText(QString());
    EXPECT_TRUE(error->isHidden());
    EXPECT_EQ(field.sizeHint().height(), plainHeight);
}

TEST_F(InputFieldTest, FocusOutlinesTheBoxInBrandGreen)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    auto *field = new OrvatInputField(orvatInputDecoration(QStringLiteral("昵称")));
    layout->addWidget(other);
    layout->addWidget(field);
    window.resize(320, 160);
    window.show();
    window.activateWindow();
    test::drainEvents();

    // Renders anew on each call, so the colour belongs to the focus state of that moment.
    const auto edgeColour = [&] {
        const QImage image = test::renderWidget(*field, 2);
        const QRect box = field->boxRect();
        return image.pixelColor(0, (box.top() + box.height() / 2) * 2);
    };
    other->setFocus();
    EXPECT_EQ(edgeColour(), OrvatColors::outline);
    // x = 4 lies in the 12 px padding left of the editor, so the field itself gets the click and
    // has to pass the focus on.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->boxRect().center().y()));
    EXPECT_TRUE(field->editor()->hasFocus()) << "a click on the padding focuses the editor";
    EXPECT_EQ(edgeColour(), OrvatColors::brand);
}

TEST_F(InputFieldTest, KeepsTwelveOfInnerSpacingAndLeavesRoomForTheSearchGlyph)
{
    OrvatInputField plain(orvatInputDecoration(QStringLiteral("昵称")));
    OrvatInputField search(
        orvatInputDecoration(QStringLiteral("搜索"), {}, OrvatInputKind::Search));
    for (auto *field : {&plain, &search}) {
        field->resize(300, field->sizeHint().height());
        field->show();
    }
    test::drainEvents();
    EXPECT_EQ(plain.editor()->x(), 12);
    EXPECT_EQ(search.editor()->x(), 12 + 20 + 8);
    EXPECT_EQ(plain.boxRect().height(), plain.editor()->height() + 24);
    // QRect::right() is left + width - 1, so with 12 px kept free in a 300 px field the editor
    // ends at 287.
    EXPECT_EQ(plain.editor()->geometry().right(), 300 - 12 - 1);
    EXPECT_EQ(plain.decoration().cornerRadius(), 12);
    EXPECT_EQ(search.decoration().cornerRadius(), 24);
}

TEST_F(InputFieldTest, RendersCleanly)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(new OrvatInputField(orvatInputDecoration(
        QStringLiteral("搜索用户、群组或 Sorv 号"), {}, OrvatInputKind::Search)));
    layout->addWidget(new OrvatInputField(
        orvatInputDecoration(QStringLiteral("请输入手机号"), QStringLiteral("手机号"))));
    auto *filled =
        new OrvatInputField(orvatInputDecoration(QStringLiteral("昵称"), QStringLiteral("昵称")));
    filled->lineEdit()->setText(QStringLiteral("小鹿 Deer_2024"));
    layout->addWidget(filled);
    auto *wrong = new OrvatInputField(
        orvatInputDecoration(QStringLiteral("6位验证码"), QStringLiteral("验证码")));
    wrong->lineEdit()->setText(QStringLiteral("12345"));
    wrong->setErrorText(QStringLiteral("请输入6位验证码"));
    layout->addWidget(wrong);
    // The field takes a ready-made multi-line editor here, in place of the line edit the other
    // fields use.
    auto *notes = new OrvatInputField(
        new QPlainTextEdit,
        orvatInputDecoration(QStringLiteral("写下你的反馈…"), QStringLiteral("问题描述")));
    layout->addWidget(notes);
    page.resize(360, 520);
    page.show();
    test::drainEvents();
    test::saveSnapshots(page, QStringLiteral("input_fields"));
}

} // namespace
} // namespace orvat
