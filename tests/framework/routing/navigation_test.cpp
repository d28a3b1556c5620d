/*
 * Checks how the Router keeps its stack of pages in step with the tasks it hands to whoever pushed
 * them. A push shows its page at once and returns a task that ends when the page leaves: with the
 * value given to pop, or empty if there was none. The NavigationTest cases start at /home,
 * navigate, and compare locations(), listed from the bottom page up, with the state of the waiting
 * task. test::watch starts a task and lets the test go on, while runTask drives it to its end.
 * Further tests cover leave guards, navigation from inside the router's own callbacks, and a
 * router destroyed while a push still waits.
 */
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "routing_test_support.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::page;

class NavigationTest : public ::testing::Test
{
protected:
    // Static, as it is called from the initializer of the router member. The nested item route
    // turns /list/item/3 into two pages, with /list below the item; a flat route such as /edit
    // gives one.
    static RouterConfig config()
    {
        RouterConfig config;
        config.initialLocation = "/home";
        config.routes = {
            page("/home"),
            page("/list", {page("item/:id")}),
            page("/edit"),
            page("/posts/:post_id"),
            Route{.path = "/numbered/:id",
                  .builder = [](const RouteState &state) -> QWidget * {
                      state.pathInteger("id"); // a malformed id fails the page
                      return test::labelPage(state);
                  }},
            Route{.path = "/empty",
                  .builder = [](const RouteState &) -> QWidget * { return nullptr; }},
        };
        return config;
    }

    Router router{config()};
};

TEST_F(NavigationTest, PushResolvesWithThePopValue)
{
    // The page is already on top when push returns; only the result is still open.
    const auto edited = test::watch(router.push("/edit"));
    EXPECT_EQ(router.location(), "/edit");
    EXPECT_FALSE(edited->done);

    // pop reports true when a page was removed, and the pusher has its value by the time this
    // returns.
    EXPECT_TRUE(test::runTask(router.pop(QString("saved"))));
    ASSERT_TRUE(edited->done);
    EXPECT_EQ(resultAs<QString>(edited->value), "saved");
    EXPECT_EQ(router.location(), "/home");

    // Popped without a value: resolves empty.
    const auto plain = test::watch(router.push("/edit"));
    test::runTask(router.pop());
    ASSERT_TRUE(plain->done);
    EXPECT_FALSE(plain->value.has_value());
}

TEST_F(NavigationTest, PagesRemovedWithoutPopResolveEmptyAndAreDeleted)
{
    const auto first = test::watch(router.push("/edit"));
    const auto second = test::watch(router.push("/posts/1"));
    // QPointer becomes null when its widget is deleted, so the test can watch pages it does not
    // own. Index 0 is /home, index 1 is /edit, and /posts/1 is on top.
    QPointer<QWidget> editPage = router.rootNavigator()->pages().at(1);
    QPointer<QWidget> postPage = router.rootNavigator()->topPage();

    router.go("/list");
    EXPECT_TRUE(first->done && second->done);
    EXPECT_FALSE(first->value.has_value());
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/list"}));
    // The removed page is hidden at once but still exists, which is why it can be asked here. It
    // is deleted only when the events are settled below.
    EXPECT_FALSE(editPage->isVisible());
    test::settleEvents();
    EXPECT_TRUE(editPage.isNull());
    EXPECT_TRUE(postPage.isNull());
}

TEST_F(NavigationTest, CanPopOnlyAboveTheRootPage)
{
    EXPECT_FALSE(router.canPop());
    QSignalSpy unhandled(&router, &Router::backUnhandled);
    // With one page left, pop just answers false. back also answers false but emits backUnhandled,
    // so the count goes from 0 to 1 only after the second call.
    EXPECT_FALSE(test::runTask(router.pop(QString("x"))));
    EXPECT_EQ(router.location(), "/home");
    EXPECT_EQ(unhandled.count(), 0);

    EXPECT_FALSE(test::runTask(router.back()));
    EXPECT_EQ(unhandled.count(), 1);

    // Opens two pages from one path, so back leads to /list although it was never visited on its
    // own.
    router.go("/list/item/3");
    EXPECT_TRUE(router.canPop());
    EXPECT_TRUE(test::runTask(router.back()));
    EXPECT_EQ(router.location(), "/list");
    EXPECT_FALSE(router.canPop());
}

TEST_F(NavigationTest, GoReusesPagesItStillWants)
{
    router.go("/list/item/3");
    // Pages are compared by address, to tell a reused widget from a new one showing the same
    // location.
    QWidget *list = router.rootNavigator()->pages().at(0);
    QWidget *item = router.rootNavigator()->topPage();

    router.go("/list/item/4");
    EXPECT_EQ(router.rootNavigator()->pages().at(0), list);
    // The id changed from 3 to 4, so only the upper page is built anew. The old pointer is
    // compared but never dereferenced, since its page has left the stack.
    EXPECT_NE(router.rootNavigator()->topPage(), item);

    QWidget *item4 = router.rootNavigator()->topPage();
    router.go("/list/item/4");
    EXPECT_EQ(router.rootNavigator()->topPage(), item4);
}

TEST_F(NavigationTest, ReplaceHandsThePushersWaitToTheNewPage)
{
    const auto pushed = test::watch(router.push("/edit"));
    // The new page takes over the wait of the old one: 42 is popped from /posts/2 but reaches the
    // caller who pushed /edit.
    router.replace("/posts/2");
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/home", "/posts/2"}));
    EXPECT_FALSE(pushed->done);
    test::runTask(router.pop(42));
    EXPECT_EQ(resultAs<int>(pushed->value), 42);

    const auto original = test::watch(router.push("/edit"));
    // Unlike replace, this gives the new caller a task of its own. The wait for /edit ends empty,
    // and the 7 popped later goes to the replacement.
    const auto replacement = test::watch(router.pushReplacement("/posts/3"));
    EXPECT_TRUE(original->done);
    EXPECT_FALSE(original->value.has_value());
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/home", "/posts/3"}));
    test::runTask(router.pop(7));
    EXPECT_EQ(resultAs<int>(replacement->value), 7);

    // Replacing the only page leaves one page.
    router.replace("/edit");
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/edit"}));
}

TEST_F(NavigationTest, FailedPagesShowTheErrorPageAndCanBeLeft)
{
    struct Case
    {
        QString location;
        RouteError::Kind kind;
    };
    // 12x is no integer, so the builder fails. /empty has a builder that returns no widget, which
    // counts as a failed build too. /missing matches no route.
    const Case cases[] = {
        {"/numbered/12x", RouteError::Kind::BuildFailed},
        {"/empty", RouteError::Kind::BuildFailed},
        {"/missing", RouteError::Kind::NotFound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        const auto pushed = test::watch(router.push(c.location));
        const auto state = router.currentState();
        ASSERT_TRUE(state && state->error);
        EXPECT_EQ(state->error->kind, c.kind);
        EXPECT_EQ(router.rootNavigator()->topPage()->objectName(), "router-error-page");
        // The error page sits on the stack like any other, so back removes it and ends its push.
        // That also leaves the router at /home for the next case.
        EXPECT_TRUE(test::runTask(router.back()));
        EXPECT_EQ(router.location(), "/home");
        EXPECT_TRUE(pushed->done);
    }
}

TEST(ErrorPageTest, TheAppsErrorBuilderGetsTheError)
{
    RouterConfig config;
    config.initialLocation = "/nowhere";
    config.routes = {page("/home")};
    // Declared before the router because the error builder writes to it while the router is being
    // constructed, as the initial location matches no route.
    std::optional<RouteError> seen;
    config.errorBuilder = [&seen](const RouteState &state) -> QWidget * {
        seen = state.error;
        return test::labelPage(state);
    };
    Router router(std::move(config));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->kind, RouteError::Kind::NotFound);
    EXPECT_EQ(seen->location, "/nowhere");
    // The built-in error page is named "router-error-page", so this name shows that the app's own
    // page was used.
    EXPECT_EQ(router.rootNavigator()->topPage()->objectName(), "error");
}

// Turns a PendingResult into the yes or no that a leave guard returns. It waits until the test
// completes the result, and takes one without a bool as no. The parameter is a copy held by the
// coroutine, yet completing the test's own object still resumes it.
QCoro::Task<bool> answerLater(PendingResult answer)
{
    const std::any value = co_await answer;
    co_return resultAs<bool>(value).value_or(false);
}

TEST_F(NavigationTest, TheLeaveGuardDecidesPopAndBack)
{
    router.push("/edit");
    QWidget *editor = router.rootNavigator()->topPage();
    auto *field = new QWidget(editor);
    int asked = 0;
    PendingResult answer;
    // The guard is set through a child widget and applies to the page that contains it.
    ASSERT_TRUE(router.setLeaveGuard(field, [&asked, &answer] {
        ++asked;
        return answerLater(answer);
    }));

    // Refused: the page stays.
    auto refused = test::watch(router.back());
    // The back action has been waiting for this answer; completing it ends the task without
    // another turn of the event loop.
    answer.complete(false);
    EXPECT_TRUE(refused->done);
    EXPECT_FALSE(refused->value);
    EXPECT_EQ(router.location(), "/edit");

    // A second back while the guard still asks opens no second question.
    answer = PendingResult();
    // The guard captures answer by reference, so this call waits on the fresh PendingResult and
    // not on the one already completed.
    auto first = test::watch(router.back());
    auto second = test::watch(router.back());
    EXPECT_TRUE(second->done);
    EXPECT_FALSE(second->value);
    // One question from the refused back and one from first. The second back ended at once with
    // false and asked nothing.
    EXPECT_EQ(asked, 2);
    answer.complete(true);
    EXPECT_TRUE(first->value);
    EXPECT_EQ(router.location(), "/home");

    // Forcing skips the guard.
    router.push("/edit");
    // This is a newly built /edit page, so it is given a guard of its own.
    router.setLeaveGuard(router.rootNavigator()->topPage(), [&asked, &answer] {
        ++asked;
        return answerLater(answer);
    });
    EXPECT_TRUE(test::runTask(router.pop({}, PopMode::Force)));
    // Still 2, so the forced pop did not call the guard.
    EXPECT_EQ(asked, 2);

    // A null widget and a widget outside the router's pages have no page to guard, so both are
    // turned down.
    EXPECT_FALSE(router.setLeaveGuard(nullptr, {}));
    QWidget stranger;
    EXPECT_FALSE(router.setLeaveGuard(&stranger, {}));
}

TEST_F(NavigationTest, ANavigationWhileTheGuardAsksWins)
{
    router.push("/edit");
    PendingResult answer;
    router.setLeaveGuard(router.rootNavigator()->topPage(),
                         [&answer] { return answerLater(answer); });
    auto popped = test::watch(router.pop());
    // The pop was asked for while /edit was on top. By the time the guard says yes another page is
    // there, so the pop gives up with false and all three pages stay.
    router.push("/posts/9");
    answer.complete(true);
    EXPECT_FALSE(popped->value);
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/home", "/edit", "/posts/9"}));
}

TEST(ReentrancyTest, NavigatingFromABuilderOrASignalHandlerLandsLast)
{
    // Filled in after construction, because the builder needs the router and the router needs the
    // config first. The initial location is /home, so the bounce builder does not run before that.
    Router *self = nullptr;
    RouterConfig config;
    config.initialLocation = "/home";
    config.routes = {
        page("/home"),
        page("/done"),
        page("/next"),
        Route{.path = "/bounce",
              .builder = [&self](const RouteState &state) -> QWidget * {
                  self->go("/done"); // while the router is still placing this page
                  return test::labelPage(state);
              }},
    };
    Router router(std::move(config));
    self = &router;

    router.go("/bounce");
    EXPECT_EQ(router.location(), "/done");
    // The navigation made inside the builder wins: /bounce is not put on top of it or left below
    // it.
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/done"}));

    QStringList seen;
    QObject::connect(&router, &Router::locationChanged, &router, [&](const QString &location) {
        // Recorded before the nested push, so the list keeps the order in which locations were
        // reached. The push emits the signal again with /home, which does not match, so the
        // recursion ends there.
        seen << location;
        if (location == "/next")
            router.push("/home");
    });
    router.go("/next");
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/next", "/home"}));
    EXPECT_EQ(seen, QStringList({"/next", "/home"}));
}

TEST(RouterLifetimeTest, GoingAwayResolvesPushesAndDeletesPages)
{
    RouterConfig config;
    config.initialLocation = "/home";
    config.routes = {page("/home"), page("/edit")};
    // Held by pointer so that the test decides when the router goes away.
    auto router = std::make_unique<Router>(std::move(config));
    const auto pushed = test::watch(router->push("/edit"));
    QPointer<QWidget> editor = router->rootNavigator()->topPage();

    router.reset();
    // The push ends and the pages are deleted in later event handling, so neither may be checked
    // straight after the reset.
    test::settleEvents();
    EXPECT_TRUE(pushed->done);
    EXPECT_FALSE(pushed->value.has_value());
    EXPECT_TRUE(editor.isNull());
}

// As when the application ends after its event loop: the pusher still ends, so
// its coroutine is freed.
TEST(RouterLifetimeTest, APushEndsEvenWhenTheTurnAfterTheRouterNeverComes)
{
    RouterConfig config;
    config.initialLocation = "/home";
    config.routes = {page("/home"), page("/edit")};
    auto router = std::make_unique<Router>(std::move(config));
    const auto pushed = test::watch(router->push("/edit"));

    router.reset();
    // The destructor only queues the end of the push; it does not resume the waiting coroutine
    // from inside itself.
    EXPECT_FALSE(pushed->done);
    // Only the queued calls go: the router's pages still wait for their
    // deferred deletion, which the test then runs so that nothing leaks.
    QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
    // The queued call never ran. Discarding it was enough to end the push.
    EXPECT_TRUE(pushed->done);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace orvat
