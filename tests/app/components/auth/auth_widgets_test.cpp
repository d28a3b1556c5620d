/*
 * Drives the sign-in form widgets on their own, with no page behind them, and reads back their
 * geometry, focus, signals and text. The scaffold tests resize and show the widget, then drain the
 * event loop before measuring, because positions hold only once the layout has run. The others
 * send clicks and keys and look at what is emitted or redrawn. They also fix who owns a value: the
 * agreement waits for its page to pass one in, while the password field and its eye settle theirs
 * between themselves.
 */
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/password_visibility_button.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Stands in for a form of a known height. In the 700 px windows below, a block of 100 leaves room
// to spare and one of 1200 has to scroll.
QWidget *block(int height)
{
    auto *w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

TEST(AuthScaffold, PaddingFollowsTheWidthAndTheFooterStaysAtTheBottom)
{
    test::applyAppTheme();
    struct Case
    {
        int width;
        std::optional<int> asked;
        int padding;
    };
    // 239 and 240 sit on either side of a step: at 239 the asked 32 is overruled and 16 is used,
    // while at 240 the asked 24 is taken as it is. With nothing asked, a width of 390 gets 32.
    const Case cases[] = {{239, 32, 16}, {240, 24, 24}, {390, std::nullopt, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        AuthScaffoldOptions options;
        options.title = QStringLiteral("注册账号");
        options.startPadding = c.asked;
        options.endPadding = c.asked;
        AuthScaffold scaffold(options);
        scaffold.resize(c.width, 600);
        scaffold.show();
        test::drainEvents();
        EXPECT_EQ(scaffold.startPadding(), c.padding);
        EXPECT_EQ(scaffold.titleLabel()->x(), c.padding);
    }

    AuthScaffoldOptions options;
    options.title = QStringLiteral("找回密码");
    AuthScaffold shortForm(options);
    auto *footer = new QLabel(QStringLiteral("页脚"));
    shortForm.addChild(block(100));
    shortForm.setFooter(footer);
    shortForm.resize(390, 700);
    shortForm.show();
    test::drainEvents();
    // The footer's own y is relative to its parent, so its lower edge is mapped to the scaffold
    // before it is compared with the window's height. The expected value is 672.
    const int footerBottom = footer->mapTo(&shortForm, QPoint(0, footer->height())).y();
    EXPECT_EQ(footerBottom, 700 - 28) << "28 under the footer, at the bottom of the window";

    AuthScaffold tallForm(options);
    auto *tallFooter = new QLabel(QStringLiteral("页脚"));
    auto *tall = block(1200);
    tallForm.addChild(tall);
    tallForm.setFooter(tallFooter);
    tallForm.resize(390, 700);
    tallForm.show();
    test::drainEvents();
    EXPECT_GE(tallFooter->y(), tall->y() + tall->height()) << "after the form, scrolled to";
    // A scroll range above zero shows that the content outgrew the viewport instead of being
    // squeezed into it.
    EXPECT_TRUE(tallForm.scrollArea()->verticalScrollBar()->maximum() > 0);

    // A wide window keeps the form in a readable column in the middle.
    AuthScaffold wide(options);
    wide.resize(1280, 700);
    wide.show();
    test::drainEvents();
    // At this width the title starts exactly at the column's left edge, half of what the column
    // leaves free, with no side padding added.
    EXPECT_EQ(wide.titleLabel()->x(), (1280 - AuthScaffold::maxFormWidth) / 2);
}

TEST(AuthScaffold, AClickOnEmptySpaceDropsTheFocusUnlessThePageKeepsIt)
{
    test::applyAppTheme();
    for (const bool keeps : {false, true}) {
        SCOPED_TRACE(keeps);
        AuthScaffoldOptions options;
        options.title = QStringLiteral("登录");
        options.keepsFocus = keeps;
        AuthScaffold scaffold(options);
        auto *edit = new QLineEdit;
        scaffold.addChild(edit);
        scaffold.resize(390, 700);
        scaffold.show();
        // Qt gives keyboard focus just to widgets in the active window. Without this step
        // setFocus() would not take effect yet, and the assertion before the click would fail.
        QApplication::setActiveWindow(&scaffold);
        edit->setFocus();
        test::drainEvents();
        ASSERT_TRUE(edit->hasFocus());
        // Sent to the content widget itself, far below the single field near the top, so the click
        // lands on empty space.
        QTest::mouseClick(scaffold.content(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 600));
        EXPECT_EQ(edit->hasFocus(), keeps);
    }
}

TEST(AuthPrimaryButton, WhileLoadingASpinnerReplacesTheLabelAndPressesDoNothing)
{
    test::applyAppTheme();
    AuthPrimaryButton button(QStringLiteral("登录"));
    button.resize(326, AuthPrimaryButton::buttonHeight);
    button.show();
    QSignalSpy activated(&button, &AuthPrimaryButton::activated);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(activated.size(), 1);

    // Taken before loading starts, as the picture that the loading state must differ from.
    const QImage idle = test::renderWidget(button, 1);
    button.setLoading(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    button.setFocus();
    // Space presses a focused button in Qt, so blocking the mouse alone would not be enough. The
    // count must stay at the one press made before loading.
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(activated.size(), 1);
    EXPECT_NE(test::renderWidget(button, 1), idle);
}

TEST(AuthAgreement, AToggleReportsTheOppositeAndWaitsForThePage)
{
    test::applyAppTheme();
    AuthAgreement agreement(QColor(0xC7, 0xC7, 0xCC), QColor(0x98, 0x99, 0x9E));
    agreement.resize(326, 40);
    agreement.show();
    QSignalSpy changes(&agreement, &AuthAgreement::changeRequested);
    // The spy is already listening here, so the single change counted later also proves that
    // passing a value in from the page emits nothing. If it did, page and box could answer each
    // other in a loop.
    agreement.setValue(true);
    QAbstractButton *toggle = agreement.toggle();
    EXPECT_EQ(toggle->objectName(), QStringLiteral("auth-agreement-toggle"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("同意用户协议和隐私协议"));
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1);
    // The box is checked, so the click asks for false. The signal is a request carrying the wanted
    // value, not news of a change already made.
    EXPECT_EQ(changes.at(0).at(0).toBool(), false);
    EXPECT_TRUE(toggle->isChecked()) << "nothing changes until the page passes the value";
    agreement.setValue(false);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(agreement.textLabel()->text().contains(QStringLiteral("《用户协议》")));
}

TEST(AuthPasswordField, ItsEyeShowsAndHidesThePasswordWithoutThePage)
{
    auto *eye = new PasswordVisibilityButton(QStringLiteral("eye"));
    // The unique_ptr owns the field. The eye stays a plain pointer and is used here just while the
    // field is alive.
    std::unique_ptr<AuthLineField> field(makePasswordField(QStringLiteral("密码"), eye));
    ASSERT_TRUE(field->isMasked());
    eye->click();
    EXPECT_FALSE(field->isMasked());
    // The hint names what the next press will do, not the present state: with the password visible
    // it offers to hide it.
    EXPECT_EQ(eye->toolTip(), QStringLiteral("隐藏密码"));
    eye->click();
    EXPECT_TRUE(field->isMasked());
    EXPECT_EQ(eye->toolTip(), QStringLiteral("显示密码"));
}

} // namespace
} // namespace orvat
