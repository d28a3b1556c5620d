/*
 * Pages are pushed over another page and their results awaited through task probes, first in a
 * plain overlay window and then over a real router. A push gives back a task that stays pending
 * until the page is closed from inside, dismissed by the back action, or lost together with the
 * page it was pushed from. Transitions have to be finished before results and deletions are
 * checked, since a close takes effect over time. The router tests also check how a pushed page
 * gives way to a later route and comes back.
 */
#include "app/components/navigation/pushed_page_route.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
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

    // A QPointer, because the field is a child of the pushed page and is deleted along with it.
    QPointer<QLineEdit> field;
};

TEST_F(PushedPageRouteTest, ThePageAnswersWithItsPopValueAndCoversThePageBelow)
{
    QPointer<QWidget> pushed = makePage();
    // The probe holds the running task, so the test can ask whether it is done without blocking on
    // it.
    test::TaskProbe<std::any> result(pushPageForResult(page, pushed));
    finishTransitions();
    ASSERT_TRUE(pushed && pushed->isVisible());
    EXPECT_EQ(pushed->geometry().size(), window.size()) << "fills the window";
    clickAt(QPoint(5, 5));
    EXPECT_FALSE(result.done()) << "a click on the page does not reach what is below";

    // The call gets the inner field, not the page, so the close has to find the pushed page from a
    // descendant.
    EXPECT_TRUE(closePushedPage(field, QStringLiteral("saved"))) << "from a widget inside";
    finishTransitions();
    ASSERT_TRUE(result.done());
    // The cast must name the exact stored type: any_cast throws if the page answered with
    // something other than a QString.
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
    // With Refused the Escape key leaves the page open, while an explicit close still ends it. As
    // that close passes no value, the task finishes with an empty std::any.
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
    // A bare widget has no overlay layer to host the page. The push still takes ownership of the
    // page it was given: it deletes it and finishes with an empty result, so a caller that awaits
    // it does not hang.
    test::TaskProbe<std::any> result(pushPageForResult(&lonely, pushed));
    EXPECT_TRUE(result.done());
    EXPECT_FALSE(result.value().has_value());
    EXPECT_FALSE(pushed);
    test::TaskProbe<std::any> nothing(pushPageForResult(nullptr, new QWidget));
    EXPECT_TRUE(nothing.done());
}

// Route pages pushed while a page is pushed over the router.
class PushedPageUnderRoutes : public ::testing::Test
{
protected:
    static QWidget *labelled(const RouteState &state)
    {
        auto *label = new QLabel(state.uri);
        label->setObjectName(state.uri);
        return label;
    }

    static RouterConfig config()
    {
        RouterConfig config;
        config.initialLocation = "/post";
        config.routes = {Route{.path = "/post", .builder = labelled},
                         Route{.path = "/reports", .builder = labelled},
                         Route{.path = "/other", .builder = labelled}};
        return config;
    }

    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QWidget *top() const { return router.rootNavigator()->topPage(); }

    // The view keeps a pointer to the router, so the router is declared first: members are
    // destroyed in reverse order and the view goes before it.
    Router router{config()};
    RouterView view{&router};
};

TEST_F(PushedPageUnderRoutes, ARoutePushedFromThePageShowsInFrontUntilItIsPopped)
{
    QPointer<QWidget> post = top();
    QPointer<QWidget> pushed = new QLineEdit;
    // No transitions are finished in this test; the page is expected to be visible as soon as the
    // push returns.
    test::TaskProbe<std::any> result(pushPageForResult(post, pushed));
    pushed->setFocus();
    ASSERT_TRUE(pushed->isVisible());
    EXPECT_FALSE(post->isVisible()) << "the pushed page covers its page";

    router.push("/reports");
    QWidget *reports = top();
    EXPECT_TRUE(reports->isVisible()) << "the route page shows in front";
    EXPECT_FALSE(pushed->isVisible()) << "the pushed page steps aside";
    // A covered page must not stay the top modal, or it would take the back action meant for the
    // route in front of it.
    EXPECT_EQ(view.overlay()->topModal(), nullptr) << "and leaves the back action to the router";

    EXPECT_FALSE(view.overlay()->handleBack()) << "nothing of the layer takes it";
    router.pop();
    // Lets the events queued by the pop run before visibility and focus are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pushed->isVisible()) << "popping returns to the pushed page";
    EXPECT_FALSE(post->isVisible());
    EXPECT_TRUE(pushed->hasFocus()) << "with the focus it had";
    EXPECT_FALSE(result.done());
}

TEST_F(PushedPageUnderRoutes, ThePushedPageGoesWithThePageItWasPushedFrom)
{
    QPointer<QWidget> pushed = new QLabel(QStringLiteral("举报"));
    test::TaskProbe<std::any> result(pushPageForResult(top(), pushed));
    router.go("/other");
    // Objects released with deleteLater go only when their DeferredDelete events are delivered,
    // and no event loop is running here, so the events are sent by hand. The second pass is there
    // for deletions that the first one sets off.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(result.done()) << "its page left the navigator";
    EXPECT_FALSE(pushed);
    EXPECT_TRUE(top()->isVisible());
}

} // namespace
