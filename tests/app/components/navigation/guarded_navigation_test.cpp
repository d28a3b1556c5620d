/*
 * Checks that a tap guard lets one navigation or modal through and swallows the ones that come too
 * soon. The fixture runs a router with a list and a detail page on a virtual clock, so waits of
 * seconds pass at once and exactly when the test says. Task probes hold the running calls: a
 * swallowed call is done immediately with an empty result, while an accepted one stays open until
 * its page is popped or its modal answers.
 */
#include "app/components/navigation/guarded_navigation.h"
#include "app/core/platform/platform_providers.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// A list page that pushes a detail page, on a router whose pages see the
// test's clock.
class GuardedNavigationTest : public VirtualClockTest
{
protected:
    // Both routes build a bare widget, as only the number of pages matters. The router starts on
    // the list, so depth() is 1 before the first tap.
    GuardedNavigationTest()
    {
        RouterConfig config;
        for (const char *path : {"/list", "/detail"}) {
            Route route;
            route.path = QString::fromLatin1(path);
            route.builder = [](const RouteState &) { return new QWidget; };
            config.routes.emplace_back(std::move(route));
        }
        config.initialLocation = QStringLiteral("/list");
        router = new Router(std::move(config), scope.get());
        scope->setChild(new RouterView(router, scope.get()));
        settle();
    }

    // The bottom page, also while a detail page lies on top, so repeated taps come from the same
    // widget. It is null when there are no pages.
    QWidget *list() const { return router->rootNavigator()->pages().value(0); }
    int depth() const { return router->rootNavigator()->depth(); }

    TaskProbe<std::any> tap()
    {
        return TaskProbe<std::any>(GuardedNavigation::pushGuarded(list(), "/detail"));
    }

    // The parameters are pointers to the test's own variables, which must outlive the 10 s sleep.
    // The counter goes up before the first wait, so a test sees at once whether the dialog was
    // opened.
    static QCoro::Task<std::any> openDialog(int *opened, VirtualClock *clock)
    {
        ++*opened;
        co_await clock->sleep(10s); // the user reads, then answers
        co_return std::any(*opened);
    }

    // The inner shared pointer is empty, so the outer one points at the fixture's clock without
    // owning it and will not delete it.
    std::unique_ptr<ProviderScope> scope = std::make_unique<ProviderScope>(std::vector<Override>{
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock))});
    Router *router = nullptr;
};

TEST_F(GuardedNavigationTest, ADoubleTapPushesOnePageAndThePageBelowIsFreeOnceItCloses)
{
    auto first = tap();
    advance(100ms);
    // 100 ms after the first tap, well inside the 500 ms interval, and with the detail page
    // already asked for.
    auto second = tap();
    settle();
    EXPECT_EQ(depth(), 2);
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(second.value().has_value()) << "swallowed";
    EXPECT_FALSE(first.done()) << "waits for the page to be popped";

    runTask(router->pop(std::any(QStringLiteral("picked"))));
    settle();
    ASSERT_TRUE(first.done());
    EXPECT_EQ(std::any_cast<QString>(first.value()), "picked");

    // The pop is what frees the list here, not the passing of the interval.
    auto again = tap(); // no time has passed since the first tap's 500 ms began
    settle();
    EXPECT_EQ(depth(), 2) << "accepted at once after the pop";
}

TEST_F(GuardedNavigationTest, TapsMoreThanTheIntervalApartPushTwice)
{
    auto first = tap();
    // 600 ms is past the 500 ms interval, so the second tap counts although the first page is
    // still open: the list and two detail pages make a depth of 3.
    advance(600ms);
    auto second = tap();
    settle();
    EXPECT_EQ(depth(), 3);
}

TEST_F(GuardedNavigationTest, ASecondModalWaitsForNothingAndTheNextOpensAtOnce)
{
    int opened = 0;
    auto dialog = [&] { return openDialog(&opened, &clock); };
    // There are two layers of emptiness: the outer optional is empty when the guard swallowed the
    // call, and the inner value is what the modal itself answered.
    TaskProbe<std::optional<std::any>> first(GuardedNavigation::runGuardedModal(list(), dialog));
    TaskProbe<std::optional<std::any>> second(GuardedNavigation::runGuardedModal(list(), dialog));
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.value(), std::nullopt);
    EXPECT_EQ(opened, 1);

    // Exactly the time the dialog sleeps. The answer of 1 then confirms that the swallowed call
    // never ran the dialog.
    advance(10s);
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(first.value().has_value());
    EXPECT_EQ(std::any_cast<int>(*first.value()), 1);

    TaskProbe<std::optional<std::any>> third(GuardedNavigation::runGuardedModal(list(), dialog));
    EXPECT_EQ(opened, 2) << "no 500 ms wait after a modal closed";
    advance(10s);
    EXPECT_TRUE(third.done());
}

// A tap that looks something up first (a group, a profile) and then pushes:
// the push runs under the guard the tap already holds.
TEST_F(GuardedNavigationTest, ALookUpThenPushUnderTheGuardOpensThePageAndSwallowsASecondTap)
{
    QPointer<QWidget> from = list();
    VirtualClock *virtualClock = &clock;
    auto lookUpThenPush = [from, virtualClock]() -> QCoro::Task<std::any> {
        // The inner lambda captures nothing and takes both values as parameters, which are copied
        // into the coroutine's frame. Captures would live in the lambda object, and that may be
        // gone when the coroutine resumes after 200 ms.
        return [](QPointer<QWidget> context, VirtualClock *c) -> QCoro::Task<std::any> {
            co_await c->sleep(200ms); // the look-up's answer
            co_return co_await GuardedNavigation::pushWithinGuard(context, "/detail");
        }(from, virtualClock);
    };
    TaskProbe<std::optional<std::any>> first(
        GuardedNavigation::runGuardedNavigation(from, lookUpThenPush));
    TaskProbe<std::optional<std::any>> second(
        GuardedNavigation::runGuardedNavigation(from, lookUpThenPush));
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.value(), std::nullopt) << "swallowed while the first looks up";

    // Ends the look-up's wait; settling then lets the push that follows it take effect.
    advance(200ms);
    settle();
    EXPECT_EQ(depth(), 2) << "the looked-up page opens";
    EXPECT_FALSE(first.done()) << "waits for the page to be popped";

    runTask(router->pop(std::any(QStringLiteral("back"))));
    settle();
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(first.value().has_value());
    EXPECT_EQ(std::any_cast<QString>(*first.value()), "back");
    auto again = tap();
    settle();
    EXPECT_EQ(depth(), 2) << "the list is free at once after the pop";
}

TEST_F(GuardedNavigationTest, AGoneContextNavigatesNowhere)
{
    // The pointer turns null when the widget is deleted, so the call gets a context that existed
    // once and is gone.
    QPointer<QWidget> gone = new QWidget;
    delete gone.data();
    TaskProbe<std::any> push(GuardedNavigation::pushGuarded(gone, "/detail"));
    ASSERT_TRUE(push.done());
    EXPECT_FALSE(push.value().has_value());
    // Settled before counting, so that a push arriving late would still be noticed.
    settle();
    EXPECT_EQ(depth(), 1);
}

} // namespace
