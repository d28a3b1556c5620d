/*
 * Checks how the router applies redirects, by navigating and then reading the location, the state,
 * the page stack and the signals. The tests down to the loop and chain cases use synchronous
 * redirects, so the outcome is there once go() returns. The later ones use a global redirect that
 * waits at a gate for each question, and the test decides when the gates open. Gates are numbered
 * in the order of asking, gate 0 being the initial location, so an added navigation shifts the
 * indexes after it.
 */
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "routing_test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::page;

// The sign-in rule the app's global redirect has, in small.
struct Session
{
    bool signedIn = false;
};

// An empty result means stay. Signed out, "/login" and paths under "/s/" stay and the rest goes to
// "/login"; signed in, only "/login" moves, to "/home". For one value of signedIn a target is not
// redirected again, so the rule settles after one hop.
RedirectResult signInRule(const Session &session, const RouteState &state)
{
    const bool isPublic = state.path == "/login" || state.path.startsWith("/s/");
    if (!session.signedIn)
        return isPublic ? std::nullopt : std::optional<QString>("/login");
    return state.path == "/login" ? std::optional<QString>("/home") : std::nullopt;
}

TEST(RedirectTest, GlobalThenRouteRedirectsParentsFirst)
{
    auto session = std::make_shared<Session>();
    QStringList asked;
    RouterConfig config;
    config.initialLocation = "/home";
    config.redirect = Redirect::sync([session, &asked](const RouteState &state) {
        asked << "global " + state.uri;
        return signInRule(*session, state);
    });
    config.routes = {
        page("/login"),
        page("/home"),
        page("/new"),
        Route{.path = "/old", .redirect = Redirect::sync([](const RouteState &) {
                                  return std::optional<QString>("/new");
                              })},
        Route{.path = "/parent",
              .builder = test::labelPage,
              .redirect = Redirect::sync([&asked](const RouteState &state) -> RedirectResult {
                  asked << "parent " + state.uri;
                  // The parent is asked with the full location and not just its own part of it, so
                  // it can tell "/parent/locked" from "/parent" and let the latter stay.
                  if (state.path == "/parent/locked")
                      return "/parent";
                  return std::nullopt;
              }),
              .routes = {Route{.path = "locked",
                               .builder = test::labelPage,
                               .redirect = Redirect::sync([&asked](const RouteState &state) {
                                   asked << "child " + state.uri;
                                   return RedirectResult("/home");
                               })}}},
    };
    Router router(std::move(config));
    // The constructor already navigates: "/home" is asked about while signed out and ends on
    // "/login".
    EXPECT_EQ(router.location(), "/login");

    session->signedIn = true;
    struct Case
    {
        QString location;
        QString lands;
    };
    // With the session signed in, "/old" passes the global rule, its own redirect names "/new",
    // and that page stays. "/parent/locked?x=1" lands without its query because the redirect's
    // target has none.
    const Case cases[] = {
        {"/login", "/home"},
        {"/old", "/new"},
        // The parent's redirect answers first; the child's never runs.
        {"/parent/locked?x=1", "/parent"},
        // An unknown location still meets the global redirect.
        {"/nowhere", "/nowhere"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        router.go(c.location);
        EXPECT_EQ(router.location(), c.lands);
    }
    EXPECT_FALSE(asked.contains("child /parent/locked?x=1"));
    EXPECT_TRUE(asked.contains("parent /parent/locked?x=1"));
    EXPECT_TRUE(asked.contains("global /nowhere"));
    // Reads the state of the last case, so "/nowhere" has to stay at the end of the table.
    EXPECT_TRUE(router.currentState()->error);

    // Signed out, the same unknown location gives "/login" and no error page.
    session->signedIn = false;
    router.go("/nowhere");
    EXPECT_EQ(router.location(), "/login");
}

// There is no global redirect here, so only the routes' own answers count as hops. hops is the
// number at which the "/r/:n" chain stops; the other routes ignore it.
RouterConfig chainConfig(int hops)
{
    RouterConfig config;
    config.initialLocation = "/start";
    config.routes = {
        page("/start"),
        Route{.path = "/r/:n",
              .builder = test::labelPage,
              .redirect = Redirect::sync([hops](const RouteState &state) -> RedirectResult {
                  const qint64 n = state.pathInteger("n");
                  if (n < hops)
                      return QStringLiteral("/r/%1").arg(n + 1);
                  return std::nullopt;
              })},
        Route{.path = "/ping", .redirect = Redirect::sync([](const RouteState &) {
                                   return RedirectResult("/pong");
                               })},
        Route{.path = "/pong", .redirect = Redirect::sync([](const RouteState &) {
                                   // The added query makes this uri differ from the "/ping" that
                                   // began the round, yet the table expects RedirectLoop here and
                                   // not RedirectLimit.
                                   return RedirectResult("/ping?again=1");
                               })},
        Route{.path = "/self",
              .builder = test::labelPage,
              .redirect =
                  Redirect::sync([](const RouteState &) { return RedirectResult("/self/"); })},
        Route{.path = "/throws",
              .redirect = Redirect::sync([](const RouteState &) -> RedirectResult {
                  // The test expects this exception to become a RedirectFailed state; it must not
                  // escape from go().
                  throw std::runtime_error("status unreadable");
              })},
    };
    return config;
}

TEST(RedirectTest, LoopsAndLongChainsEndOnTheErrorPage)
{
    struct Case
    {
        int hops;
        QString location;
        std::optional<RouteError::Kind> error;
        QString lands;
    };
    // The first three rows pin the limit at five redirects for one navigation: 0 to 5 passes, 0 to
    // 6 needs a sixth and fails, and 1 to 6 is five again.
    const Case cases[] = {
        {5, "/r/0", std::nullopt, "/r/5"},
        {6, "/r/0", RouteError::Kind::RedirectLimit, {}},
        {6, "/r/1", std::nullopt, "/r/6"},
        {0, "/ping", RouteError::Kind::RedirectLoop, {}},
        // Redirecting to where it already is means staying.
        {0, "/self", std::nullopt, "/self"},
        {0, "/throws", RouteError::Kind::RedirectFailed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 via %2").arg(c.location).arg(c.hops).toStdString());
        Router router(chainConfig(c.hops));
        QSignalSpy failed(&router, &Router::navigationFailed);
        router.go(c.location);
        const auto state = router.currentState();
        ASSERT_TRUE(state);
        if (!c.error) {
            EXPECT_FALSE(state->error);
            EXPECT_EQ(router.location(), c.lands);
            EXPECT_EQ(failed.count(), 0);
            continue;
        }
        ASSERT_TRUE(state->error);
        EXPECT_EQ(state->error->kind, *c.error);
        EXPECT_FALSE(state->error->message.isEmpty());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.at(0).at(0).value<RouteError>().kind, *c.error);
        // The error page stands alone, with no earlier page left below it.
        EXPECT_EQ(router.rootNavigator()->depth(), 1);
    }
}

// An asynchronous redirect whose answers the test releases, one gate per call.
struct SlowRules
{
    // Read at the moment of asking; a later change does not reach questions already open.
    bool signedIn = true;
    std::vector<PendingResult> gates;
    QStringList asked;

    // Answers every question still open, including those the answers raise.
    void answerAll()
    {
        // An answer can make the router ask again, which appends to gates while the loop runs.
        // Hence the index and the size read anew each turn; an iterator could be invalidated.
        // Gates completed earlier are completed again.
        for (std::size_t i = 0; i < gates.size(); ++i)
            gates[i].complete();
    }
};

// The parameters are taken by value because the coroutine outlives the call that starts it: it
// stays suspended at the gate until the test completes that.
QCoro::Task<RedirectResult> decideLater(PendingResult gate, bool signedIn, QString path)
{
    co_await gate;
    if (!signedIn && path != "/login")
        co_return QStringLiteral("/login");
    co_return std::nullopt;
}

RouterConfig slowConfig(std::shared_ptr<SlowRules> rules)
{
    RouterConfig config;
    config.initialLocation = "/login";
    config.redirect = Redirect::async([rules](RouteState state) {
        PendingResult gate;
        // The copy kept here and the one awaited must stand for the same gate, as the tests
        // complete only the kept one.
        rules->gates.push_back(gate);
        rules->asked << state.path;
        return decideLater(gate, rules->signedIn, state.path);
    });
    config.routes = {page("/login"), page("/home"), page("/a"), page("/b")};
    return config;
}

TEST(RedirectTest, AsynchronousRedirectHoldsTheNavigationUntilItAnswers)
{
    auto rules = std::make_shared<SlowRules>();
    Router router(slowConfig(rules));
    EXPECT_TRUE(router.isNavigating());
    EXPECT_EQ(router.location(), "");
    // Completing the gate resumes the navigation on the spot, so the next line can check the
    // result without running an event loop.
    rules->gates.at(0).complete();
    EXPECT_EQ(router.location(), "/login");

    QSignalSpy changed(&router, &Router::locationChanged);
    router.go("/home");
    EXPECT_TRUE(router.isNavigating());
    EXPECT_EQ(router.location(), "/login");
    rules->gates.at(1).complete();
    EXPECT_FALSE(router.isNavigating());
    EXPECT_EQ(router.location(), "/home");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "/home");
}

TEST(RedirectTest, TheLatestNavigationWinsWhateverOrderRedirectsAnswerIn)
{
    for (const bool staleAnswersFirst : {true, false}) {
        SCOPED_TRACE(staleAnswersFirst ? "stale first" : "latest first");
        auto rules = std::make_shared<SlowRules>();
        Router router(slowConfig(rules));
        rules->gates.at(0).complete();

        const auto pushedA = test::watch(router.push("/a"));
        router.go("/b");
        // The dropped push does not hang.
        EXPECT_TRUE(pushedA->done);
        EXPECT_FALSE(pushedA->value.has_value());

        // Gate 0 was the start, 1 is "/a" and 2 is "/b".
        PendingResult forA = rules->gates.at(1);
        PendingResult forB = rules->gates.at(2);
        if (staleAnswersFirst) {
            forA.complete();
            // The late answer would let "/a" stay, but "/b" has replaced that navigation, so
            // nothing lands yet.
            EXPECT_EQ(router.location(), "/login");
            forB.complete();
        } else {
            forB.complete();
            forA.complete();
        }
        EXPECT_EQ(router.location(), "/b");
        EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/b"}));
    }
}

TEST(RedirectTest, RefreshReRunsTheRedirectWithWhatChanged)
{
    auto rules = std::make_shared<SlowRules>();
    Router router(slowConfig(rules));
    rules->gates.at(0).complete();
    router.go("/home");
    rules->gates.at(1).complete();
    QWidget *home = router.rootNavigator()->topPage();

    // Nothing changed: the page stays as it is.
    router.refresh();
    ASSERT_EQ(rules->gates.size(), 3u);
    rules->gates.at(2).complete();
    EXPECT_EQ(router.rootNavigator()->topPage(), home);

    rules->signedIn = false;
    router.refresh();
    EXPECT_EQ(rules->asked.back(), "/home");
    // Gate 3 answers "/login", which raises gate 4 about "/login" itself; the old page stays until
    // that one is completed too.
    rules->gates.at(3).complete();
    // "/login" meets the redirect too before it lands.
    EXPECT_EQ(rules->asked.back(), "/login");
    EXPECT_EQ(router.location(), "/home");
    rules->answerAll();
    EXPECT_EQ(router.location(), "/login");
}

TEST(RedirectTest, RefreshDuringARedirectAsksAgainAndDropsTheOldAnswer)
{
    auto rules = std::make_shared<SlowRules>();
    Router router(slowConfig(rules));
    rules->gates.at(0).complete();

    // Asked while signed in, so gate 1 holds the answer to stay on "/home".
    const auto pushed = test::watch(router.push("/home"));
    PendingResult beforeSignOut = rules->gates.at(1);
    rules->signedIn = false;
    // Asks about the pending "/home" and not about the "/login" still shown, now with signedIn
    // false.
    router.refresh();
    ASSERT_EQ(rules->gates.size(), 3u);
    EXPECT_EQ(rules->asked.back(), "/home");
    // The answer computed before the change would let the user in.
    beforeSignOut.complete();
    EXPECT_EQ(router.location(), "/login");
    EXPECT_TRUE(router.isNavigating());
    EXPECT_FALSE(pushed->done);

    // Completes gate 2, whose answer "/login" raises gate 3, and then that one in the same loop.
    rules->answerAll();
    EXPECT_FALSE(router.isNavigating());
    EXPECT_EQ(router.location(), "/login");
    EXPECT_EQ(router.rootNavigator()->depth(), 1);
    // Redirected elsewhere, the push acted as a go and resolved empty.
    EXPECT_TRUE(pushed->done);
    EXPECT_FALSE(pushed->value.has_value());
}

TEST(RedirectTest, ARefreshInFlightDoesNotUndoAPop)
{
    auto rules = std::make_shared<SlowRules>();
    Router router(slowConfig(rules));
    rules->gates.at(0).complete();
    router.go("/home");
    rules->gates.at(1).complete();
    router.push("/a");
    rules->gates.at(2).complete();
    ASSERT_EQ(router.location(), "/a");

    router.refresh(); // asks about "/a"
    router.pop();
    EXPECT_EQ(router.location(), "/home");
    rules->gates.at(3).complete();
    // The answer was about a page that has gone: the router asks about the current one.
    ASSERT_EQ(rules->gates.size(), 5u);
    // The five gates are the start, "/home", "/a", the refresh of "/a" and this second question.
    EXPECT_EQ(rules->asked.back(), "/home");
    rules->gates.at(4).complete();
    EXPECT_EQ(router.location(), "/home");
    EXPECT_EQ(router.rootNavigator()->locations(), QStringList({"/home"}));
}

} // namespace
} // namespace orvat
