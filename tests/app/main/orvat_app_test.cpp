/*
 * Runs the whole OrvatApp widget in a ProviderScope over fakes and checks how it starts, nests and
 * survives changes. The fixture builds container, scope and app in its constructor and lets them
 * settle, so its tests begin signed in as 42 and standing at /home. Several overrides write a name
 * to g_started when their provider is built, which lets a test check start order and count
 * rebuilds. A sign-out replaces the router while the notice and permission host around it stay, so
 * a router pointer goes stale there and theirs do not.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/auth/session_kicked_out_notice.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/diagnostics/environment_badge_host.h"
#include "app/components/diagnostics/environment_diagnostic_trigger.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/keyboard_dismiss_region.h"
#include "app/components/navigation/mobile_permission_host.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/main/host_window.h"
#include "app/main/orvat_app.h"
#include "app/managers/ov_user_cache_lifecycle.h"
#include "app/pages/about/about_page.h"
#include "app/routes/router_ref.h"
#include "app/services/capture/group_capture_coordinator.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/legal/legal_consent_retry.h"
#include "app/services/permission/mobile_permission_requester.h"
#include "app/services/push/tim_push_bootstrap.h"
#include "app/services/push/tim_push_lifecycle.h"
#include "app/session/session_store.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app/viewmodels/auth/ov_user_session_bootstrap.h"
#include "app/viewmodels/social_push/desktop_social_notification_sync_provider.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Which app-wide services were started, in order.
QStringList g_started; // reset by the fixture

// Ends without suspending, so the session bootstrap is over at once with false.
QCoro::Task<bool> bootstrapped()
{
    co_return false;
}

// Answers with a default status and no request, so the server needs no reply for it.
QCoro::Task<CompanionStatus> companionOff()
{
    co_return CompanionStatus{};
}

// An IM connection whose state the test sets.
class SettableImConnection : public ImConnectionController
{
public:
    void publish(ImConnectionState next) { setState(next); }

protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

class OrvatAppTest : public VirtualClockTest
{
protected:
    OrvatAppTest()
    {
        // g_started outlives each fixture, so names left by the test before must go before the
        // container starts anything.
        g_started.clear();
        // The clock is passed as a shared_ptr that aliases an empty owner: it points at the
        // fixture's clock but never deletes it. The clock belongs to the base fixture, which
        // outlives the container holding the pointer.
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{"a1", "r1", "entry_home", "42"})),
            initialIntroGuideVersionProvider.overrideWithValue(1),
            companionStatusProvider.overrideWith([](Ref) { return companionOff(); }),
            legalConsentRetryProvider.overrideWith([](Ref &) {
                // A null service is enough here: the name in g_started is all that the tests use
                // of it.
                g_started << "legalConsentRetry";
                return std::shared_ptr<LegalConsentRetryService>();
            }),
            ovUserCacheLifecycleProvider.overrideWith([](Ref &) {
                g_started << "ovUserCacheLifecycle";
                return std::monostate();
            }),
            ovUserSessionBootstrapProvider.overrideWith([](Ref) {
                g_started << "ovUserSessionBootstrap";
                return bootstrapped();
            }),
            imConnectionStateProvider.overrideWith(
                [] { return std::make_shared<SettableImConnection>(); }),
            desktopSocialNotificationSyncProvider.overrideWith([](Ref &ref) {
                // Notes the name and then calls the app's own factory, as the overrides for push,
                // capture and router do, so those really run.
                g_started << "desktopSocialNotificationSync";
                return makeDesktopSocialNotificationSync(ref);
            }),
            timPushBootstrapProvider.overrideWith([](Ref &ref) {
                g_started << "timPushBootstrap";
                return startTimPush(ref);
            }),
            groupCaptureCoordinatorProvider.overrideWith([](Ref &ref) {
                g_started << "groupCaptureCoordinator";
                return makeGroupCaptureCoordinator(ref);
            }),
            routerRefProvider.overrideWith([](Ref &ref) {
                // Runs again whenever the router is rebuilt, so counting "router" in g_started
                // counts the routers made.
                g_started << "router";
                return makeAppRouter(ref);
            }),
            hostWindowProvider.overrideWithValue(HostWindow{&hostWindow, {}}),
            // Its own loopback service, whatever listens where the build points.
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        };
        // Only the host window's part of the wiring is joined, beside the HostWindow override
        // above.
        for (Override &part : hostWindowWiring())
            overrides.push_back(std::move(part));
        // ProviderScope is given the container by reference, so the container has to be made first
        // and outlive it.
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        scope = std::make_unique<ProviderScope>(*container);
        app = new OrvatApp;
        scope->setChild(app);
        scope->resize(390, 700);
        scope->show();
        // EXPECT and not ASSERT, since GoogleTest's fatal assertions return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        settle();
    }

    // Takes the widgets down first, while the container, host window and server they use are still
    // there.
    ~OrvatAppTest() override { scope.reset(); }

    // Looks the router up on each call; a sign-out makes a new one, so a result must not be kept
    // across it.
    Router *router() const { return app->appRouter()->router(); }

    TestEngine engine;
    FakeRestServer server;
    QWidget hostWindow;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ProviderScope> scope;
    OrvatApp *app = nullptr;
};

TEST_F(OrvatAppTest, StartsTheServicesInOrderThenShowsTheRouterInsideTheWrappers)
{
    EXPECT_EQ(g_started, (QStringList{"legalConsentRetry", "ovUserCacheLifecycle",
                                      "ovUserSessionBootstrap", "desktopSocialNotificationSync",
                                      "timPushBootstrap", "groupCaptureCoordinator", "router"}));
    // The push side is up: the start-up permission let the lifecycle reconcile once.
    EXPECT_EQ(container->read(timPushLifecycleProvider.notifier()).completedCount(), 1u);
    ASSERT_NE(app->routerView(), nullptr);
    EXPECT_EQ(router()->location(), "/home");

    // From the routed pages outwards.
    QWidget *w = app->routerView()->parentWidget();
    // Each step takes the direct parent, so a widget slipped in between two wrappers fails the
    // test just as a swapped pair does.
    EXPECT_EQ(w, app->keyboardRegion());
    w = w->parentWidget();
    EXPECT_EQ(w, app->permissionHost());
    w = w->parentWidget();
    EXPECT_EQ(w, app->badgeHost());
    w = w->parentWidget();
    EXPECT_EQ(w, app->displayNameScope());
    w = w->parentWidget();
    EXPECT_EQ(w, app->kickedOutNotice());
    EXPECT_EQ(w->parentWidget(), app);
    EXPECT_EQ(app->badgeHost()->rootNavigator(), app->routerView());
    EXPECT_EQ(app->permissionHost()->navigator(),
              static_cast<QObject *>(router()->rootNavigator()));
    EXPECT_EQ(app->permissionHost()->identity().userId, "42");
}

TEST_F(OrvatAppTest, ASignOutSwapsThePagesAndKeepsTheWrappers)
{
    auto *notice = app->kickedOutNotice();
    auto *permissions = app->permissionHost();
    const auto signedIn = app->appRouter();
    const quint64 generation = permissions->generation();

    container->read(sessionStoreProvider.notifier()).clear();
    settle();
    EXPECT_NE(app->appRouter(), signedIn);
    EXPECT_EQ(router()->location(), "/login");
    EXPECT_EQ(app->kickedOutNotice(), notice);
    EXPECT_EQ(app->permissionHost(), permissions);
    EXPECT_NE(permissions->generation(), generation) << "the old binding ended";
    // The kept hosts have to be pointed at the new router's navigator and view; otherwise they
    // would go on using the old ones.
    EXPECT_EQ(permissions->navigator(), static_cast<QObject *>(router()->rootNavigator()));
    EXPECT_EQ(app->badgeHost()->rootNavigator(), app->routerView());
    EXPECT_EQ(g_started.count("router"), 2);
    EXPECT_EQ(g_started.count("legalConsentRetry"), 1) << "the services live on";
}

TEST_F(OrvatAppTest, AnImStateChangeLeavesTheShellAlone)
{
    const auto requester = container->read(mobilePermissionRequesterProvider);
    ASSERT_EQ(requester->attachedHost(), app->permissionHost());
    // Each pass over the shell attaches its permission host again.
    int elsewhere = 0;
    // The address of a local int serves as a marker: a rebuild of the shell would attach the
    // permission host over it, so finding it still there means that no rebuild took place.
    requester->attach(&elsewhere);
    // The cast holds because the fixture's override makes a SettableImConnection for this
    // provider.
    auto &connection =
        static_cast<SettableImConnection &>(container->read(imConnectionStateProvider.notifier()));

    // Settling after each state lets a rebuild happen for either one, instead of the two being
    // seen as a single change.
    connection.publish(ImConnectionState::connecting);
    settle();
    connection.publish(ImConnectionState::connected);
    settle();
    // Without this the check below could pass just because the change never arrived.
    EXPECT_EQ(container->read(imConnectionStateProvider), ImConnectionState::connected);
    EXPECT_EQ(requester->attachedHost(), &elsewhere) << "the shell was built again";
}

TEST_F(OrvatAppTest, TheHostWindowNavigatorFollowsTheRouterOfTheMoment)
{
    // Read once and used across the sign-out, so it has to find the current router by itself on
    // later calls.
    const auto navigator = container->read(desktopShellNavigatorProvider);
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->currentLocation(), "/home");
    navigator->go(QStringLiteral("/messages"));
    settle();
    EXPECT_EQ(router()->location(), "/messages");

    // After a sign-out the same navigator drives the new router.
    container->read(sessionStoreProvider.notifier()).clear();
    settle();
    EXPECT_EQ(navigator->currentLocation(), "/login");
    // The fixture never shows hostWindow, so its being visible afterwards is the work of this
    // call.
    navigator->raiseWindow();
    EXPECT_TRUE(hostWindow.isVisible());
}

TEST(HostWindowWiring, TheJoinedWiringMakesTheNavigatorOnlyWithAWindow)
{
    QWidget window;
    std::vector<Override> withWindow = appWiring();
    withWindow.push_back(hostWindowProvider.overrideWithValue(HostWindow{&window, {}}));
    ProviderContainer joined(std::move(withWindow));
    EXPECT_NE(joined.read(desktopShellNavigatorProvider), nullptr);

    // The same wiring without a HostWindow override: with no window to drive, the provider gives
    // null.
    ProviderContainer windowless(appWiring());
    EXPECT_EQ(windowless.read(desktopShellNavigatorProvider), nullptr);
}

TEST_F(OrvatAppTest, TheAboutPageVersionRowOpensTheDiagnostics)
{
    router()->go("/mine/about");
    advance(300ms); // the mine tab slides in
    auto *about = scope->findChild<AboutPage *>();
    ASSERT_NE(about, nullptr);
    EXPECT_NE(about->versionText(), AboutPage::loadingText());
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(about->versionTrigger())->text(QAccessible::Name),
        QStringLiteral("当前版本 ") + about->versionText())
        << "read out as it shows now, not as it was built";
    // Taps as many times as the trigger's own constant says, so the test follows if that number
    // changes.
    for (int i = 0; i < EnvironmentDiagnosticTrigger::kTapsToEnable; ++i)
        about->versionTrigger()->tap();
    settle();
    EXPECT_TRUE(container->read(environmentBadgeProvider));
    EXPECT_TRUE(app->badgeHost()->isBadgeShown());
    app->badgeHost()->openDiagnostics();
    settle();
    EXPECT_TRUE(app->badgeHost()->isDialogOpen());
}

} // namespace
