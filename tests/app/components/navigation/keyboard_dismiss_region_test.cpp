/*
 * Checks with real mouse clicks that a press outside a text field takes the focus from it, while
 * the widget pressed still gets its click. The fixture wraps a page with a field, a button and a
 * blank area in the region under test; a static check then tells which widgets count as text
 * inputs.
 */
#include "app/components/navigation/keyboard_dismiss_region.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

class KeyboardDismissRegionTest : public ::testing::Test
{
protected:
    KeyboardDismissRegionTest()
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        field = new QLineEdit(page);
        button = new QPushButton(QStringLiteral("发送"), page);
        empty = new QWidget(page);
        // A blank widget has no size of its own to claim, so this gives the tests an area to click
        // on.
        empty->setMinimumHeight(120);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addWidget(empty);
        region = std::make_unique<KeyboardDismissRegion>(page);
        region->resize(300, 300);
        region->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(region.get()));
        region->activateWindow();
        // hasFocus() is true only in the active window, so the tests cannot start before the
        // window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(region.get()));
    }

    std::unique_ptr<KeyboardDismissRegion> region;
    // These three belong to the page inside the region and are used only while the region lives.
    QLineEdit *field;
    QPushButton *button;
    QWidget *empty;
};

TEST_F(KeyboardDismissRegionTest, AClickBesideTheFieldEndsTheEditing)
{
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::mouseClick(empty, Qt::LeftButton);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(region->child()->hasFocus()) << "the page keeps the keys";

    // The click before took the focus, so it is given back for the second half.
    field->setFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus()) << "a click into the field itself keeps it";
}

TEST_F(KeyboardDismissRegionTest, AButtonStillGetsItsClick)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    field->setFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(KeyboardDismissRegionTest, ReadOnlyFieldsAreNotTextInputs)
{
    EXPECT_TRUE(KeyboardDismissRegion::isTextInput(field));
    // The same field changes its answer, so it is the read-only state that decides and not just
    // the class.
    field->setReadOnly(true);
    EXPECT_FALSE(KeyboardDismissRegion::isTextInput(field));
    EXPECT_FALSE(KeyboardDismissRegion::isTextInput(button));
    EXPECT_FALSE(KeyboardDismissRegion::isTextInput(nullptr));
}

} // namespace
