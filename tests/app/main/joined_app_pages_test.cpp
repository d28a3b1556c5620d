/*
 * Drives the whole app, from the root widget to the HTTP requests, through the sign-in and
 * password pages. JoinedApp owns the engine, a virtual clock, a loopback server, the container and
 * the shown window; the tests navigate with go(), click with tap() and read the current toast.
 * Background services that these pages do not need are replaced by idle ones. Replies come from
 * the server object, and toast times pass only when a test advances the clock.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_host.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/orvat_app.h"
#include "app/managers/ov_user_cache_lifecycle.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/auth/reset_password_page.h"
#include "app/routes/router_ref.h"
#include "app/services/auth/session_startup.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/legal/legal_consent_retry.h"
#include "app/services/legal/legal_runtime.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app/viewmodels/auth/ov_user_session_bootstrap.h"
#include "framework/async/spawn.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Completes at once with false, so no user bootstrap work runs beside the test.
QCoro::Task<bool> notBootstrapped()
{
    co_return false;
}

QCoro::Task<CompanionStatus> companionOff()
{
    co_return CompanionStatus{};
}

// Both parameters are held by value because the coroutine is spawned and can outlive the caller's
// arguments. The QPointer turns null if the router is destroyed before this runs.
QCoro::Task<> pushOn(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}

// Reports idle without connecting, so no IM traffic starts for a signed-in user.
class IdleImConnection : public ImConnectionController
{
protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

// The joined app (the root widget, its wrappers and the real router) over
// the shipped legal release, consented to, against a loopback service;
// signed in as user 42 or signed out.
class JoinedApp
{
public:
    // Everything the widgets read has to be ready before they are built: first the legal release,
    // then the container and its preferences, and the root widget last.
    explicit JoinedApp(std::optional<AuthTokenSnapshot> initial)
        : legal(LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset,
                                     engine.logger()))
    {
        // Applied before a widget exists, so that each one is created with the app's look.
        applyAppTheme();
        runTask(legal->load());
        runTask(legal->accept());
        // The engine, clock, server and legal runtime are the test's own, while the pages, stores
        // and router stay real. The remaining overrides switch off the companion, the consent
        // retry, the user cache and bootstrap, and the IM connection.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            sessionPersistenceProvider.overrideWithValue(makeSecureSessionPersistence(
                SecureStore(engine.messenger()), server.baseUrl(), engine.logger())),
            initialAuthTokensProvider.overrideWithValue(initial),
            initialIntroGuideVersionProvider.overrideWithValue(1),
            legalRuntimeProvider.overrideWithValue(legal),
            companionStatusProvider.overrideWith([](Ref) { return companionOff(); }),
            legalConsentRetryProvider.overrideWith(
                [](Ref &) { return std::shared_ptr<LegalConsentRetryService>(); }),
            ovUserCacheLifecycleProvider.overrideWith([](Ref &) { return std::monostate(); }),
            ovUserSessionBootstrapProvider.overrideWith([](Ref) { return notBootstrapped(); }),
            imConnectionStateProvider.overrideWith(
                [] { return std::make_shared<IdleImConnection>(); }),
        });
        // The preferences provider is not replaced here, so the container's own instance is
        // opened, before a page can read from it.
        runTask(container->read(preferencesProvider).open());
        scope = std::make_unique<ProviderScope>(*container);
        app = new OrvatApp;
        scope->setChild(app);
        scope->resize(390, 760);
        scope->show();
        // Clicks are sent to the window handle and focus is checked later, so the window must
        // really be on screen first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        drainEvents();
        // Possible only now, as the toast host exists once the app widget has been built.
        setOverlayClock(app->toastHost()->layer(), clock.get());
    }
    // Detaches the overlay from the clock, then destroys the widgets while the container they read
    // from is still alive.
    ~JoinedApp()
    {
        setOverlayClock(app->toastHost()->layer(), nullptr);
        scope.reset();
    }

    // The session's router of the moment (the root mounts it on its next turn).
    Router &router() const { return *container->read(routerRefProvider)->router(); }
    // Asked for anew on each call, because navigation replaces the page.
    QWidget *topPage() const { return router().rootNavigator()->topPage(); }
    // Gives null when the top page is of another type, so a test can assert on the result.
    template <typename T> T *top() const { return qobject_cast<T *>(topPage()); }

    void go(const QString &location)
    {
        router().go(location);
        drainEvents();
    }
    // A click as a user's lands: through the window, with the focus rules
    // the application applies to it.
    void tap(QWidget *widget, QPoint at = {})
    {
        // A point of (0, 0) counts as null in Qt and means the centre here, so the exact top left
        // corner cannot be asked for.
        if (at.isNull())
            at = widget->rect().center();
        // The event goes to the window and not to the widget, so whatever lies on top at that
        // point receives it, as with a real click.
        QTest::mouseClick(scope->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(scope.get(), at));
        drainEvents();
    }
    // Gives an empty string both when there is no presenter and when no toast is showing.
    QString toast() const
    {
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(app);
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    // Members are destroyed from last to first: the scope goes before its container, and the
    // container before the legal runtime, the server, the clock and the engine.
    std::shared_ptr<LegalRuntime> legal;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ProviderScope> scope;
    OrvatApp *app = nullptr;
};

AuthTokenSnapshot signedIn()
{
    return AuthTokenSnapshot{"a1", "r1", "entry_home", "42"};
}

// Passes a null interface through as null, so one assertion covers both a missing interface and
// missing actions.
QAccessibleActionInterface *actionsOf(QAccessibleInterface *accessible)
{
    return accessible ? accessible->actionInterface() : nullptr;
}

} // namespace

TEST(JoinedAppPages, OnlyTheSignInFormKeepsTheFocusOnAClickIntoEmptySpace)
{
    // Starts signed out, as these three pages are for users without a session.
    JoinedApp joined(std::nullopt);
    struct Case
    {
        QString location;
        bool keeps;
    };
    const Case cases[] = {
        {QStringLiteral("/login"), true},
        {QStringLiteral("/register"), false},
        {QStringLiteral("/find-password"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        joined.go(c.location);
        // Makes sure that the router stayed on the requested page and did not redirect.
        ASSERT_EQ(joined.router().location(), c.location);
        QWidget *page = joined.topPage();
        auto *scaffold = page->findChild<AuthScaffold *>();
        auto *field = page->findChild<AuthLineField *>();
        ASSERT_TRUE(scaffold && field);

        // The field has to hold the focus first, or the check after the second click would say
        // nothing.
        joined.tap(field->editor());
        ASSERT_TRUE(field->editor()->hasFocus());
        // The title is no control: the click lands on the page's empty space.
        joined.tap(scaffold->titleLabel());
        EXPECT_EQ(field->editor()->hasFocus(), c.keeps);
        if (!c.keeps) {
            // The focus has to land on the router view; with no focused widget the keys would
            // reach nothing.
            EXPECT_TRUE(joined.app->routerView()->hasFocus())
                << "the page keeps the keys: the back action still works";
        }
    }
}

TEST(JoinedAppPages, TheSignInAgreementTickedThroughItsAccessibleActionLetsTheCodeBeSent)
{
    JoinedApp joined(std::nullopt);
    joined.server.on("POST", QStringLiteral("/api/v1/auth/sms-codes"),
                     FakeReply::envelope(json::object()));
    auto *page = joined.top<LoginPage>();
    ASSERT_TRUE(page);
    // The page is switched to the SMS form, which has the phone field and the code button this
    // test needs.
    joined.tap(page->modeToggle());
    ASSERT_TRUE(page->isSmsMode());
    page->phoneField()->setText(QStringLiteral("13800138000"));

    // Qt keeps the interface in its own cache, so the test uses the pointer without deleting it.
    // It stays in use below to read the state again after each action.
    QAccessibleInterface *toggle =
        QAccessible::queryAccessibleInterface(page->agreement()->toggle());
    ASSERT_TRUE(actionsOf(toggle));
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("同意用户协议和隐私协议"));
    EXPECT_TRUE(toggle->state().checkable);
    // Starts unticked, so the agreement seen later can only come from the action.
    EXPECT_FALSE(toggle->state().checked);
    ASSERT_TRUE(
        actionsOf(toggle)->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    // Goes the way a screen reader would, with no mouse or key event.
    actionsOf(toggle)->doAction(QAccessibleActionInterface::toggleAction());
    drainEvents();
    EXPECT_TRUE(page->isAgreed()) << "the page's value, not only the tick";
    EXPECT_TRUE(toggle->state().checked);

    QAccessibleInterface *sms = QAccessible::queryAccessibleInterface(page->smsButton());
    ASSERT_TRUE(actionsOf(sms));
    EXPECT_EQ(sms->text(QAccessible::Name), QStringLiteral("获取验证码"));
    actionsOf(sms)->doAction(QAccessibleActionInterface::pressAction());
    // The countdown begins at 60, and the button's accessible name then reads "60s" in place of
    // the request text.
    ASSERT_TRUE(waitUntil([&] { return page->smsButton()->remaining() == 60; }, 5s));
    // One press must send one request.
    EXPECT_EQ(joined.server.count("POST", QStringLiteral("/api/v1/auth/sms-codes")), 1);
    EXPECT_EQ(sms->text(QAccessible::Name), QStringLiteral("60s")) << "the name follows the text";

    // Unticked the same way, the page's value follows again.
    actionsOf(toggle)->doAction(QAccessibleActionInterface::toggleAction());
    drainEvents();
    EXPECT_FALSE(page->isAgreed());
    EXPECT_FALSE(toggle->state().checked);
}

TEST(JoinedAppPages, APasswordChangeEndsOnTheSignInPageWithTheSuccessToast)
{
    JoinedApp joined(signedIn());
    joined.server.on("PUT", QStringLiteral("/api/v1/me/password"),
                     FakeReply::envelope(json::object()));
    joined.go(QStringLiteral("/reset-password"));
    auto *page = joined.top<ResetPasswordPage>();
    ASSERT_TRUE(page);
    // Field 0 takes the old password; fields 1 and 2 take the same new one.
    page->field(0)->setText(QStringLiteral("old12345"));
    page->field(1)->setText(QStringLiteral("new12345"));
    page->field(2)->setText(QStringLiteral("new12345"));
    joined.tap(page->submitButton());

    // The change of page and the toast can come in different turns, so the wait asks for both.
    ASSERT_TRUE(waitUntil(
        [&] {
            return joined.router().location() == QStringLiteral("/login") &&
                   !joined.toast().isEmpty();
        },
        5s));
    EXPECT_EQ(joined.toast(), QStringLiteral("密码修改成功，请重新登录"));
    // The accepted change has also ended the session, not just moved to another page.
    EXPECT_FALSE(joined.container->read(sessionStoreProvider).userId.has_value());
    const json body =
        joined.server.requestsTo("PUT", QStringLiteral("/api/v1/me/password")).last().jsonBody();
    EXPECT_EQ(body["new_password"], "new12345");
    saveSnapshots(*joined.scope, QStringLiteral("joined_password_changed"));

    // The toast stays its full time over the new sign-in page, then goes.
    joined.clock->advance(2900ms);
    drainEvents();
    EXPECT_EQ(joined.toast(), QStringLiteral("密码修改成功，请重新登录"));
    // Now 3100 ms have passed in total. The toast was still there at 2900, so its time ends
    // between the two.
    joined.clock->advance(200ms);
    drainEvents();
    EXPECT_TRUE(joined.toast().isEmpty());
}

TEST(JoinedAppPages, APasswordChangeAcceptedWhileAnotherPageIsOnTopShowsNoToast)
{
    JoinedApp joined(signedIn());
    // The server keeps the reply back, which leaves time to put another page on top while the
    // request is under way.
    joined.server.on("PUT", QStringLiteral("/api/v1/me/password"), FakeReply::held());
    joined.go(QStringLiteral("/reset-password"));
    auto *page = joined.top<ResetPasswordPage>();
    ASSERT_TRUE(page);
    page->field(0)->setText(QStringLiteral("old12345"));
    page->field(1)->setText(QStringLiteral("new12345"));
    page->field(2)->setText(QStringLiteral("new12345"));
    joined.tap(page->submitButton());
    // The request must have arrived before the page is covered, or there would be no reply to
    // release.
    ASSERT_TRUE(waitUntil(
        [&] { return joined.server.count("PUT", QStringLiteral("/api/v1/me/password")) == 1; },
        5s));

    // Spawned and not waited for, so the test goes on while the policy page stays on top.
    spawn(pushOn(&joined.router(), QStringLiteral("/legal/user-policy")), QStringLiteral("test"));
    drainEvents();
    // The page that sent the request is now covered, which is the condition this test is about.
    ASSERT_NE(joined.topPage(), page);
    // Answers the waiting request with success, as in the test before; only the page on top
    // differs.
    joined.server.release(FakeReply::envelope(json::object()));
    ASSERT_TRUE(
        waitUntil([&] { return joined.router().location() == QStringLiteral("/login"); }, 5s));
    // The sign-in page may be reached before a toast would show, so pending events run before its
    // absence is checked.
    drainEvents();
    EXPECT_TRUE(joined.toast().isEmpty());
}
