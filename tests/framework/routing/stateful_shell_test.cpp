/*
 * Tests a router whose shell holds three branches, each with its own navigator stack. The fixture
 * builds the router from one route table; the tests then drive it with go, push, pop and goBranch
 * and compare the root depth, the branch locations and the page widgets. Pages are plain labels,
 * so a test can recognise one by its pointer or its text. Whether a page was deleted is seen
 * through a QPointer, after settleEvents has run the deferred deletions.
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

class StatefulShellTest : public ::testing::Test
{
protected:
    RouterConfig config()
    {
        RouterConfig config;
        config.initialLocation = "/home";
        // The lambda holds this and reads discoverLocked at each call, so a test can lock the
        // route after the router has been made. An empty result lets the navigation go on.
        config.redirect = Redirect::sync([this](const RouteState &state) -> RedirectResult {
            if (state.path == "/discover" && discoverLocked)
                return "/login";
            return std::nullopt;
        });
        // Branch indexes follow the order below: 0 is /home, 1 is /discover, 2 is /mine. The help
        // page sits under /mine by path but asks for the root navigator, so it covers the shell
        // instead of joining the branch's stack.
        config.routes = {
            page("/login"),
            page("/posts/:post_id"),
            ShellRoute{
                .branches =
                    {
                        {.routes = {page("/home", {page("activity")})}},
                        {.routes = {page("/discover")}},
                        {.routes = {page("/mine", {page("settings"),
                                                   Route{.path = "help",
                                                         .builder = test::labelPage,
                                                         .navigator = PageNavigator::Root}})}},
                    },
                .builder =
                    [this](StatefulShell *, QWidget *container) {
                        ++shellsBuilt;
                        container->setObjectName("branches");
                        return container;
                    }},
        };
        return config;
    }

    // Needs a shell on show: router.shell() is null once the router has left for a route such as
    // /login.
    QWidget *branchTop(int index) const
    {
        return router.shell()->branchNavigator(index)->topPage();
    }
    QStringList branch(int index) const
    {
        return router.shell()->branchNavigator(index)->locations();
    }

    bool discoverLocked = false;
    int shellsBuilt = 0;
    // Must stay the last member: config() hands the router callbacks that use discoverLocked and
    // shellsBuilt, so both have to be initialised before the router can call them.
    Router router{config()};
};

TEST_F(StatefulShellTest, BranchesKeepTheirOwnStacksAndPages)
{
    StatefulShell *shell = router.shell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->branchCount(), 3);
    EXPECT_EQ(shell->currentIndex(), 0);
    EXPECT_EQ(router.rootNavigator()->depth(), 1);

    router.go("/home/activity");
    QPointer<QWidget> activity = branchTop(0);
    // Marks this very widget. A page built again would show its location, /home/activity, instead.
    static_cast<QLabel *>(activity.data())->setText("scrolled");

    shell->goBranch(2);
    EXPECT_EQ(shell->currentIndex(), 2);
    EXPECT_EQ(router.location(), "/mine");
    router.push("/mine/settings");
    EXPECT_EQ(branch(2), QStringList({"/mine", "/mine/settings"}));

    shell->goBranch(0);
    EXPECT_EQ(router.location(), "/home/activity");
    // Runs any pending deletion first; otherwise a page already marked for deletion would still
    // look alive in the next check.
    test::settleEvents();
    ASSERT_FALSE(activity.isNull());
    EXPECT_EQ(branchTop(0), activity.data());
    EXPECT_EQ(static_cast<QLabel *>(activity.data())->text(), "scrolled");
    EXPECT_EQ(branch(2), QStringList({"/mine", "/mine/settings"}));

    // Back to the branch's root page, which itself stays.
    QWidget *home = shell->branchNavigator(0)->pages().at(0);
    // Branch 0 is already current, so this resets its stack instead of switching: /home/activity
    // goes and /home remains.
    shell->goBranch(0, BranchLocation::Initial);
    EXPECT_EQ(branch(0), QStringList({"/home"}));
    EXPECT_EQ(branchTop(0), home);
    test::settleEvents();
    EXPECT_TRUE(activity.isNull());
    EXPECT_EQ(shellsBuilt, 1);
}

TEST_F(StatefulShellTest, PopActsOnTheCurrentBranchThenOnTheRoot)
{
    router.shell()->goBranch(2);
    const auto settings = test::watch(router.push("/mine/settings"));
    const auto post = test::watch(router.push("/posts/5"));
    EXPECT_EQ(router.rootNavigator()->depth(), 2); // the post covers the shell

    // The post was pushed last and lies on the root navigator, so the first pop ends it with 1;
    // the second reaches the settings page in branch 2 and ends it with 2.
    EXPECT_TRUE(test::runTask(router.pop(1)));
    EXPECT_EQ(resultAs<int>(post->value), 1);
    EXPECT_EQ(router.location(), "/mine/settings");
    EXPECT_TRUE(test::runTask(router.pop(2)));
    EXPECT_EQ(resultAs<int>(settings->value), 2);
    EXPECT_EQ(router.location(), "/mine");
    EXPECT_FALSE(router.canPop());

    // A branch switch drops what covers the shell.
    const auto covering = test::watch(router.push("/posts/6"));
    router.shell()->goBranch(1);
    // The awaited push ends by the switch itself, without a pop, so its caller is not left
    // waiting.
    EXPECT_TRUE(covering->done);
    EXPECT_EQ(router.rootNavigator()->depth(), 1);
    EXPECT_EQ(router.location(), "/discover");
}

TEST_F(StatefulShellTest, RootRoutesOfABranchShowAboveTheShell)
{
    router.go("/mine/help");
    EXPECT_EQ(router.rootNavigator()->depth(), 2);
    EXPECT_EQ(router.shell()->currentIndex(), 2);
    EXPECT_EQ(branch(2), QStringList({"/mine"}));
    EXPECT_EQ(router.location(), "/mine/help");
    // The two locations differ here: the router reports the page on top, the shell what its branch
    // shows beneath it.
    EXPECT_EQ(router.shell()->location(), "/mine");
    test::runTask(router.pop());
    EXPECT_EQ(router.location(), "/mine");
}

TEST_F(StatefulShellTest, ReportsBranchAndLocationChanges)
{
    StatefulShell *shell = router.shell();
    QSignalSpy index(shell, &StatefulShell::currentIndexChanged);
    QSignalSpy shellLocation(shell, &StatefulShell::locationChanged);
    QSignalSpy location(&router, &Router::locationChanged);

    shell->goBranch(2);
    shell->goBranch(2); // already there: nothing to report
    router.push("/posts/1");

    ASSERT_EQ(index.count(), 1);
    EXPECT_EQ(index.at(0).at(0).toInt(), 2);
    // The post opens on the root navigator, so the shell's signals stay at one while the router's
    // own count reaches two.
    ASSERT_EQ(shellLocation.count(), 1);
    EXPECT_EQ(shellLocation.at(0).at(0).toString(), "/mine");
    ASSERT_EQ(location.count(), 2);
    EXPECT_EQ(location.at(1).at(0).toString(), "/posts/1");
}

TEST_F(StatefulShellTest, BranchSwitchesMeetTheRedirectsAndLeavingDropsTheShell)
{
    QPointer<StatefulShell> shell = router.shell();
    QPointer<QWidget> home = branchTop(0);
    discoverLocked = true;
    // The switch aims at /discover, the redirect turns it into /login, and that route lies outside
    // the shell, so the shell goes with its branches.
    shell->goBranch(1);
    EXPECT_EQ(router.location(), "/login");
    EXPECT_EQ(router.shell(), nullptr);
    test::settleEvents();
    EXPECT_TRUE(home.isNull());
    EXPECT_TRUE(shell.isNull());

    router.go("/home");
    EXPECT_EQ(shellsBuilt, 2);
    EXPECT_EQ(router.shell()->currentIndex(), 0);
    // The new shell has filled just the branch it shows; one that has not been visited holds no
    // pages.
    EXPECT_EQ(router.shell()->branchNavigator(2)->depth(), 0);
}

} // namespace
} // namespace orvat
