/*
 * Runs the real route table and main shell in one window and checks tab switching, refreshing,
 * swiping, the unread badge, the exit dialog and the tab bar's visibility. The fixture's
 * constructor puts a provider scope, a router and a router view together and shows them at
 * "/home", so a test body starts with the shell on screen. Tests act through clicks, keys, drags
 * or router calls, let pending work run, then read the result from the router, the branch
 * navigators or the provider container. Time is virtual, so guards and animations move on only
 * when a test advances the clock.
 */
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/shell/main_tab_bar.h"
#include "app/components/shell/message_tab_icon.h"
#include "app/components/shell/primary_branch_page_view.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/shell/main_shell.h"
#include "app/routes/app_route_table.h"
#include "app/stores/shell/message_tab_sources.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/routing/stateful_shell.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/run_task.h"
#include "tests/support/no_service.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Stands in for the real unread count. The provider object is shared by the tests, but its value
// sits in a scope's container, so a new fixture starts again at 0.
inline const StateProvider<int> unreadProvider(0);

// The app's route table with the main shell, on a window the size of a
// phone-shaped desktop window, without redirects.
class MainShellTest : public VirtualClockTest
{
protected:
    MainShellTest()
    {
        // The aliasing constructor with an empty owner gives a shared_ptr that points at the
        // fixture's clock and never deletes it. Whatever holds this pointer must therefore be gone
        // before the clock is.
        std::shared_ptr<Clock> shared(std::shared_ptr<Clock>(), &clock);
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(shared),
            messageTabBadgeCountProvider.overrideWith(
                [](Ref &ref) { return ref.watch(unreadProvider); }),
            messageCenterRefreshProvider.overrideWithValue(
                MessageCenterRefresh([this] { ++summaryRefreshes; })),
            // The tabs' pages ask the service; none answers here.
            apiBaseUrlProvider.overrideWithValue(noServiceApiBaseUrl()),
        });
        AppRouteContext context;
        // The route table is given the scope's own container, so pages and the test read and
        // change the same provider state. The scope has to exist before this point.
        context.pages.container = &scope->container();
        context.clock = shared;
        RouterConfig config;
        config.routes = appRouteTable(context);
        config.initialLocation = QStringLiteral("/home");
        router = new Router(std::move(config), scope.get());
        auto *view = new RouterView(router, scope.get());
        setOverlayClock(view->overlay(), &clock); // dialogs animate on the test's time
        scope->setChild(view);
        scope->resize(390, 700);
        scope->show();
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor. The wait for activation matters too: key presses and text focus depend on
        // an active window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        scope->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(scope.get()));
        settle();
    }

    // Searches the widget tree anew on each call and gives null when no shell is there. bar() uses
    // the result unchecked, so it needs the shell to be built.
    MainShell *shell() const { return scope->findChild<MainShell *>(); }
    StatefulShell *handle() const { return router->shell(); }
    MainTabBar *bar() const { return shell()->tabBar(); }
    PrimaryTabRevisions revisions() const
    {
        return scope->container().read(primaryTabRefreshProvider);
    }

    void clickTab(int index)
    {
        QTest::mouseClick(bar()->button(index), Qt::LeftButton);
        settle();
    }

    // Delivers the event synchronously and straight to the target, with no hit testing by
    // position. `buttons` is the set still held down after the event, which is why a release
    // passes none.
    void send(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // A horizontal mouse drag of `distance` px across the current tab page.
    void drag(qreal distance)
    {
        // Fetched once, so the whole gesture goes to the page it began on even if the current tab
        // changes. Negative distances drag left, towards the next tab: drag(-72) moves from x 200
        // through 164 to 128, with 3 px of vertical drift.
        QWidget *page = handle()->branchNavigator(handle()->currentIndex())->topPage();
        const QPoint start(200, 300);
        send(page, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(page, QEvent::MouseMove, start + QPoint(int(distance / 2), 2), Qt::LeftButton);
        send(page, QEvent::MouseMove, start + QPoint(int(distance), 3), Qt::LeftButton);
        send(page, QEvent::MouseButtonRelease, start + QPoint(int(distance), 3), Qt::NoButton);
        // Longer than the 240 ms slide, so a switch has come to rest before the test looks.
        advance(300ms);
    }

    TestEngine engine;
    // Declared after the engine and so destroyed before it, since its overrides hold the engine's
    // messenger.
    std::unique_ptr<ProviderScope> scope;
    Router *router = nullptr;
    int summaryRefreshes = 0;
};

TEST_F(MainShellTest, EachTabKeepsItsOwnPages)
{
    router->push("/home/activity");
    settle();
    clickTab(4);
    router->push("/mine/settings");
    settle();
    EXPECT_EQ(router->location(), "/mine/settings");
    EXPECT_FALSE(bar()->isVisible()) << "deeper pages fill the window";

    // The tab bar is hidden here, so the switch goes through the shortcuts: Ctrl+1 is tab index 0
    // and Ctrl+5 is index 4.
    QTest::keyClick(scope.get(), Qt::Key_1, Qt::ControlModifier);
    settle();
    EXPECT_EQ(router->location(), "/home/activity");
    QTest::keyClick(scope.get(), Qt::Key_5, Qt::ControlModifier);
    settle();
    EXPECT_EQ(router->location(), "/mine/settings");
    EXPECT_EQ(handle()->branchNavigator(0)->locations(), (QStringList{"/home", "/home/activity"}));
}

TEST_F(MainShellTest, TappingTheCurrentTabRefreshesItOnceAndGoesBackToItsFirstPage)
{
    clickTab(4);
    router->push("/mine/about");
    settle();
    router->go("/mine"); // the tab bar shows again
    settle();
    // The first tap on tab 4 only switched to it; this one is counted as revision 1. The tap 100
    // ms later is dropped, and the one another 500 ms on makes it 2. Comparing the whole map also
    // shows that no other tab was refreshed.
    clickTab(4);
    advance(100ms);
    clickTab(4);
    EXPECT_EQ(revisions(), (PrimaryTabRevisions{{4, 1}})) << "a double tap refreshes once";
    advance(500ms);
    clickTab(4);
    EXPECT_EQ(revisions().value(4), 2);
    EXPECT_EQ(handle()->branchNavigator(4)->locations(), QStringList{"/mine"});
}

TEST_F(MainShellTest, TheMessagesTabRefreshesTheSummaryNotThePage)
{
    clickTab(3);
    // Both taps count here, the one that arrives on the tab and the one that repeats it, with no
    // time between them.
    clickTab(3);
    EXPECT_EQ(summaryRefreshes, 2);
    EXPECT_TRUE(revisions().isEmpty());
    EXPECT_EQ(router->location(), "/messages");
}

TEST_F(MainShellTest, TheBadgeFollowsTheUnreadCount)
{
    scope->container().read(unreadProvider.notifier()).setState(100);
    settle();
    EXPECT_EQ(bar()->button(3)->messageIcon()->badgeText(), "99+");
    scope->container().read(unreadProvider.notifier()).setState(0);
    settle();
    EXPECT_FALSE(bar()->button(3)->messageIcon()->isBadgeVisible());
}

TEST_F(MainShellTest, ADragOf72PixelsSwitchesToTheNeighbour)
{
    // One pixel short of the threshold, so the page has to stay. The next two drags reach exactly
    // 72, first towards a missing neighbour and then towards a real one.
    drag(-71);
    EXPECT_EQ(handle()->currentIndex(), 0);
    drag(72);
    EXPECT_EQ(handle()->currentIndex(), 0) << "nothing left of the first tab";
    drag(-72);
    EXPECT_EQ(handle()->currentIndex(), 1);
    EXPECT_EQ(router->location(), "/discover");
    auto *view = scope->findChild<PrimaryBranchPageView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->position(), 1.0) << "slid over in 240 ms";

    // Registers a consumer for tab 1 that claims left swipes only. The drag of 120 px would
    // otherwise be long enough to reach tab 2. The returned id is needed to unregister it.
    const auto handleId = shell()->swipeController()->registerConsumer(
        1, [](PrimaryTabSwipeDirection d) { return d == PrimaryTabSwipeDirection::left; });
    drag(-120);
    EXPECT_EQ(handle()->currentIndex(), 1) << "the inner carousel takes it";
    shell()->swipeController()->unregisterConsumer(1, handleId);

    clickTab(4);
    drag(-200);
    EXPECT_EQ(handle()->currentIndex(), 4) << "nothing right of the last tab";
    drag(90);
    EXPECT_EQ(handle()->currentIndex(), 3);
}

TEST_F(MainShellTest, NoSwipeWhileEditingText)
{
    // Made a child of the current page so that the focus lies inside the area being dragged. The
    // drag of 150 px is well past the threshold, so only the focused field can hold it back.
    auto *field = new QLineEdit(handle()->branchNavigator(0)->topPage());
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    drag(-150);
    EXPECT_EQ(handle()->currentIndex(), 0);
}

TEST_F(MainShellTest, TheBackActionAsksOnceBeforeClosing)
{
    int closed = 0;
    // Replaces the closing of the application with a counter, so that confirming the dialog does
    // not end the test run.
    shell()->setCloseApplication([&] { ++closed; });
    QTest::keyClick(scope->findChild<RouterView *>(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(shell()->isExitDialogOpen());
    // Two more requests arrive while the dialog is open, one by direct call and one through the
    // router's signal. Neither may add a second dialog.
    shell()->confirmExit();
    emit router->backUnhandled();
    settle();
    auto dialogs = scope->findChildren<OrvatAlertDialog *>(QStringLiteral("exit-confirmation"));
    ASSERT_EQ(dialogs.size(), 1) << "no second dialog";

    QPushButton *cancel = nullptr;
    QPushButton *quit = nullptr;
    for (auto *button : dialogs.front()->findChildren<QPushButton *>()) {
        if (button->text() == "取消")
            cancel = button;
        if (button->text() == "退出")
            quit = button;
    }
    ASSERT_TRUE(cancel && quit);
    advance(500ms); // shown
    QTest::mouseClick(cancel, Qt::LeftButton);
    advance(500ms);
    EXPECT_FALSE(shell()->isExitDialogOpen());
    EXPECT_EQ(closed, 0);

    shell()->confirmExit();
    settle();
    QPushButton *shownQuit = nullptr;
    // A cancelled dialog may still be among the children under the same name, so only a visible
    // quit button is taken.
    for (auto *dialog :
         scope->findChildren<OrvatAlertDialog *>(QStringLiteral("exit-confirmation"))) {
        for (auto *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == "退出" && button->isVisible())
                shownQuit = button;
        }
    }
    ASSERT_NE(shownQuit, nullptr);
    advance(500ms);
    QTest::mouseClick(shownQuit, Qt::LeftButton);
    advance(500ms);
    EXPECT_EQ(closed, 1);
}

TEST_F(MainShellTest, TheTabBarNeedsRoom)
{
    EXPECT_TRUE(bar()->isVisible());
    // At a height of 50 px the bar gives way, and it must come back once the height is restored.
    scope->resize(390, 50);
    settle();
    EXPECT_FALSE(bar()->isVisible());
    scope->resize(390, 700);
    settle();
    EXPECT_TRUE(bar()->isVisible());
}

} // namespace

namespace {

// Every tab, a deeper page and a narrow window, for a person to look at.
TEST_F(MainShellTest, Snapshots)
{
    // Pictures go to the directory named by the environment variable, or to the temp directory
    // when it is unset. Nothing is compared with a reference; the only check is that the grabbed
    // image is not null.
    const QString dir = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    scope->container().read(unreadProvider.notifier()).setState(8);
    auto save = [&](const QString &name) {
        advance(300ms);
        const QImage image = scope->grab().toImage();
        EXPECT_FALSE(image.isNull());
        image.save(dir + QStringLiteral("/main_shell_%1.png").arg(name));
    };
    for (int tab = 0; tab < 5; ++tab) {
        clickTab(tab);
        save(QStringLiteral("tab%1").arg(tab));
    }
    router->push("/mine/about");
    save(QStringLiteral("about"));
    // Grows the window from 390x700 so that the last picture shows the home tab in a wide layout.
    scope->resize(1280, 820);
    router->go("/home");
    save(QStringLiteral("wide"));
}

} // namespace
