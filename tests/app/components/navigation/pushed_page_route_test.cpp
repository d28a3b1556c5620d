#include "app/components/navigation/pushed_page_route.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

class PushedPageRouteTest : public test::OverlayTestWindow
{
protected:
    // A page with a field inside, so closing from a child is exercised.
    QWidget *makePage()
    {
        auto *pushed = new QWidget;
        auto *layout = new QVBoxLayout(pushed);
        layout->addWidget(new QLabel(QStringLiteral("修改密码")));
        field = new QLineEdit;
        layout->addWidget(field);
        return pushed;
    }

    QPointer<QLineEdit> field;
};

TEST_F(PushedPageRouteTest, ThePageAnswersWithItsPopValueAndCoversThePageBelow)
{
    QPointer<QWidget> pushed = makePage();
    test::TaskProbe<std::any> result(pushPageForResult(page, pushed));
    finishTransitions();
    ASSERT_TRUE(pushed && pushed->isVisible());
    EXPECT_EQ(pushed->geometry().size(), window.size()) << "fills the window";
    clickAt(QPoint(5, 5));
    EXPECT_FALSE(result.done()) << "a click on the page does not reach what is below";

    EXPECT_TRUE(closePushedPage(field, QStringLiteral("saved"))) << "from a widget inside";
    finishTransitions();
    ASSERT_TRUE(result.done());
    EXPECT_EQ(std::any_cast<QString>(result.value()), QStringLiteral("saved"));
    EXPECT_FALSE(pushed) << "the page is gone once closed";
    EXPECT_FALSE(closePushedPage(page)) << "the page below was never pushed";
}

TEST_F(PushedPageRouteTest, TheBackActionClosesWithNothingUnlessRefused)
{
    test::TaskProbe<void> plain(pushPageOver(page, makePage()));
    finishTransitions();
    pressKey(Qt::Key_Escape);
    finishTransitions();
    EXPECT_TRUE(plain.done());

    QPointer<QWidget> guarded = makePage();
    test::TaskProbe<std::any> refused(pushPageForResult(page, guarded, PushedPageBack::Refused));
    finishTransitions();
    pressKey(Qt::Key_Escape);
    finishTransitions();
    EXPECT_FALSE(refused.done()) << "the page must be answered";
    ASSERT_TRUE(closePushedPage(guarded));
    finishTransitions();
    ASSERT_TRUE(refused.done());
    EXPECT_FALSE(refused.value().has_value());
}

TEST(PushedPageRouteWithoutLayer, ThePageIsDroppedAndTheTaskEndsAtOnce)
{
    QWidget lonely;
    QPointer<QWidget> pushed = new QWidget;
    test::TaskProbe<std::any> result(pushPageForResult(&lonely, pushed));
    EXPECT_TRUE(result.done());
    EXPECT_FALSE(result.value().has_value());
    EXPECT_FALSE(pushed);
    test::TaskProbe<std::any> nothing(pushPageForResult(nullptr, new QWidget));
    EXPECT_TRUE(nothing.done());
}

} // namespace
