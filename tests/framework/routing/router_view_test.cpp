/*
 * Drives the router through a shown RouterView with simulated key and mouse events, and checks
 * which widget is visible, where it finds its router and what the back action does. An open modal
 * takes that action first, then the page's leave guard decides, then the page is popped; with
 * nothing to pop the router emits backUnhandled. Visibility depends on a shown window, so the
 * tests wait for exposure first.
 */
#include "framework/routing/navigator_stack.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "routing_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::page;

// Plays a leave guard that waits for its answer: true lets the page go, and a completion without a
// bool counts as false, so the page stays.
QCoro::Task<bool> answerLater(PendingResult answer)
{
    const std::any value = co_await answer;
    co_return resultAs<bool>(value).value_or(false);
}

class RouterViewTest : public ::testing::Test
{
public:
    // Public and static so that the test outside the fixture can build the same router.
    static RouterConfig config()
    {
        RouterConfig config;
        config.initialLocation = "/home";
        config.routes = {
            page("/edit"),
            Route{.path = "/form",
                  .builder = [](const RouteState &) -> QWidget * {
                      auto *field = new QLineEdit;
                      field->setObjectName("form-field");
                      return field;
                  }},
            ShellRoute{.branches = {{.routes = {page("/home")}}, {.routes = {page("/mine")}}}},
        };
        return config;
    }

protected:
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // At "/home" this is the shell's page and not the home page, which lives in the navigator of
    // branch 0.
    QWidget *top() const { return router.rootNavigator()->topPage(); }

    // Declared before view, which takes its address: members are built in this order and destroyed
    // in reverse, so the view goes first.
    Router router{config()};
    RouterView view{&router};
};

TEST_F(RouterViewTest, OnlyTheTopPageShowsAndCoveredPagesKeepTheirState)
{
    QWidget *shellPage = top();
    QWidget *home = router.shell()->branchNavigator(0)->topPage();
    EXPECT_TRUE(home->isVisible());

    router.push("/form");
    auto *field = qobject_cast<QLineEdit *>(top());
    ASSERT_TRUE(field);
    field->setText("draft");
    EXPECT_TRUE(field->isVisible());
    EXPECT_FALSE(shellPage->isVisible());

    router.push("/edit");
    EXPECT_FALSE(field->isVisible());
    router.pop();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "draft");
    EXPECT_EQ(field->size(), view.size());
}

TEST_F(RouterViewTest, TheShellShowsOnlyItsCurrentBranch)
{
    StatefulShell *shell = router.shell();
    // Kept over both switches: the page of a branch that is left must survive hidden and be shown
    // again, not rebuilt. The QPointer would turn null if the page were deleted.
    QPointer<QWidget> home = shell->branchNavigator(0)->topPage();
    shell->goBranch(1);
    QWidget *mine = shell->branchNavigator(1)->topPage();
    EXPECT_TRUE(mine->isVisible());
    EXPECT_FALSE(home->isVisible());
    shell->goBranch(0);
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(mine->isVisible());
}

TEST_F(RouterViewTest, PagesFindTheirRouterNavigatorAndOverlay)
{
    router.push("/form");
    QWidget *form = top();
    auto *inner = new QWidget(form);
    EXPECT_EQ(Router::of(inner), &router);
    EXPECT_EQ(NavigatorStack::of(inner), router.rootNavigator());
    EXPECT_EQ(OverlayLayer::of(inner), view.overlay());

    QWidget *home = router.shell()->branchNavigator(0)->topPage();
    // The shell sits inside the root navigator, so the nearest navigator has to win here.
    EXPECT_EQ(NavigatorStack::of(home), router.shell()->branchNavigator(0));

    // Content of an overlay entry belongs to the root navigator.
    auto *dialog = new QLabel("x");
    // The label starts without a parent; inserting it is what ties it to this router.
    view.overlay()->insert(dialog, OverlayOptions::modal());
    EXPECT_EQ(Router::of(dialog), &router);
    EXPECT_EQ(NavigatorStack::of(dialog), router.rootNavigator());
}

TEST_F(RouterViewTest, BackKeysAndTheMouseBackButtonGoBack)
{
    struct Case
    {
        const char *what;
        std::function<void(QWidget *)> press;
    };
    const Case cases[] = {
        {"escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"alt+left", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
        {"mouse back", [](QWidget *w) { QTest::mouseClick(w, Qt::BackButton); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        router.push("/form");
        ASSERT_EQ(router.location(), "/form");
        // The top page is a QLineEdit, so the back keys have to work even when a text field is
        // their target.
        c.press(top());
        EXPECT_EQ(router.location(), "/home");
    }

    // With nothing to pop, the app hears of it.
    QSignalSpy unhandled(&router, &Router::backUnhandled);
    QTest::keyClick(top(), Qt::Key_Escape);
    EXPECT_EQ(unhandled.count(), 1);
}

TEST(RouterViewInAWindow, TheBackKeysGoBackWhenNothingHoldsTheFocus)
{
    Router router{RouterViewTest::config()};
    QWidget window;
    // The view is a child here, so keys sent to the window itself do not pass through it on their
    // way up.
    auto *view = new RouterView(&router, &window);
    view->resize(400, 300);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        router.push("/edit");
        QApplication::setActiveWindow(&window);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        QTest::keyClick(&window, modifiers ? Qt::Key_Left : Qt::Key_Escape, modifiers);
        EXPECT_EQ(router.location(), "/home");
    }
    // Other keys to the window stay the window's.
    router.push("/edit");
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(router.location(), "/edit");
}

TEST_F(RouterViewTest, TheBackActionAsksTheLeaveGuardAndSparesThePageBelowAModal)
{
    router.push("/form");
    QWidget *form = top();
    PendingResult answer;
    // Captures answer by reference, so the fresh PendingResult assigned further down serves the
    // second question; the first is by then completed with false.
    router.setLeaveGuard(form, [&answer] { return answerLater(answer); });

    QTest::keyClick(form, Qt::Key_Escape);
    answer.complete(false);
    EXPECT_EQ(router.location(), "/form");

    // An open modal takes the back action; the page stays.
    OverlayEntry *dialog =
        view.overlay()->insert(new QLabel("确定离开？"), OverlayOptions::modal());
    const auto dismissed = test::watch(dialog->result());
    // Sent to whatever holds the focus in the view. Once the modal is gone, the focus has to be
    // back on the form.
    QTest::keyClick(view.focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dismissed->done);
    EXPECT_EQ(router.location(), "/form");
    EXPECT_EQ(view.focusWidget(), form);

    OverlayOptions mustAnswer = OverlayOptions::modal();
    // With no way left to dismiss it, the modal still takes the back action: neither it nor the
    // page below may go, and the test closes it with dismiss().
    mustAnswer.dismissOn = {};
    QPointer<OverlayEntry> question = view.overlay()->insert(new QLabel("请选择"), mustAnswer);
    QTest::mouseClick(view.focusWidget(), Qt::BackButton);
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->isDismissed());
    EXPECT_EQ(router.location(), "/form");
    question->dismiss();

    answer = PendingResult();
    QTest::keyClick(form, Qt::Key_Escape);
    answer.complete(true);
    EXPECT_EQ(router.location(), "/home");
}

} // namespace
} // namespace orvat
