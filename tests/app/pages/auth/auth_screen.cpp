/*
 * Builds a real window around the auth and onboarding pages so a test can open them, click in them
 * and read what shows. The constructor layers a provider scope, a router and its view, all on the
 * container of the world it is given. Opening a location runs the matching route builder, and
 * pages that need arguments take them out of the route state. The overlay runs on the world's
 * clock, so transitions end only when that clock is advanced. The caller's world has to outlive
 * the screen, which keeps just a reference to it.
 */
#include "auth_screen.h"

#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/auth/find_password_page.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/auth/password_setup_page.h"
#include "app/pages/auth/provider_phone_binding_page.h"
#include "app/pages/auth/register_page.h"
#include "app/pages/auth/reset_password_page.h"
#include "app/pages/onboarding/complete_profile_page.h"
#include "app/pages/onboarding/select_interests_page.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace orvat::test {

namespace {

// The pointer form of any_cast gives null both for an empty `extra` and for a different type, so
// opening such a route without exactly an Args value throws here instead of building a page on
// missing data.
template <typename Args> Args argsOf(const RouteState &state)
{
    const Args *args = std::any_cast<Args>(&state.extra);
    if (!args)
        throw std::invalid_argument("missing route arguments");
    return *args;
}

} // namespace

AuthScreen::AuthScreen(AuthWorld &w, QSize size)
    : world(w)
{
    applyAppTheme();
    ProviderContainer &c = world.container();
    RouterConfig config;
    config.initialLocation = AppRoutes::home;
    config.routes = {
        Route{.path = AppRoutes::home, .builder = labelPage},
        Route{.path = AppRoutes::login,
              .builder = [&c](const RouteState &) { return new LoginPage(c); }},
        Route{.path = AppRoutes::registration,
              .builder = [&c](const RouteState &) { return new RegisterPage(c); }},
        Route{.path = AppRoutes::findPassword,
              .builder = [&c](const RouteState &) { return new FindPasswordPage(c); }},
        Route{.path = AppRoutes::passwordSetup,
              .builder =
                  [&c](const RouteState &s) {
                      return new PasswordSetupPage(c, argsOf<PasswordSetupArgs>(s));
                  }},
        Route{.path = AppRoutes::providerPhoneBinding,
              .builder =
                  [&c](const RouteState &s) {
                      return new ProviderPhoneBindingPage(c, argsOf<ProviderPhoneBindingArgs>(s));
                  }},
        Route{.path = AppRoutes::resetPassword,
              .builder = [&c](const RouteState &) { return new ResetPasswordPage(c); }},
        Route{.path = AppRoutes::onboardingProfile,
              .builder = [&c](const RouteState &) { return new CompleteProfilePage(c); }},
        Route{.path = AppRoutes::onboardingInterests,
              .builder = [&c](const RouteState &) { return new SelectInterestsPage(c); }},
        Route{.path = AppRoutes::userPolicy, .builder = labelPage},
        Route{.path = AppRoutes::privacyAgreement, .builder = labelPage},
    };

    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("auth_screen"));
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the scope to the layout hands its ownership to the window, so raw `new` is enough.
    auto *scope = new ProviderScope(c);
    layout->addWidget(scope);
    m_router = new Router(std::move(config), scope);
    auto *view = new RouterView(m_router);
    // Ties overlay timing to the world's clock, which is what lets finishTransitions() end an
    // animation without real waiting.
    setOverlayClock(view->overlay(), world.clock.get());
    scope->setChild(view);
    m_window->resize(size);
    m_window->show();
    settle();
}

AuthScreen::~AuthScreen()
{
    // Takes the pages down first, then runs the events left in the queue while the caller's world
    // is still there to serve them.
    m_window.reset();
    drainEvents();
}

ProviderContainer &AuthScreen::container()
{
    return world.container();
}

QWidget *AuthScreen::topPage() const
{
    NavigatorStack *stack = m_router ? m_router->rootNavigator() : nullptr;
    return stack ? stack->topPage() : nullptr;
}

// An empty result covers three cases alike: no page, no presenter for the page, and no current
// toast.
QString AuthScreen::toast() const
{
    OrvatToastPresenter *presenter = topPage() ? OrvatToastPresenter::of(topPage()) : nullptr;
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    return current ? current->message() : QString();
}

bool AuthScreen::waitUntil(const std::function<bool()> &done)
{
    // The qualified name is needed, because an unqualified call would find this member and not the
    // free function.
    return orvat::test::waitUntil(done, std::chrono::seconds(5));
}

void AuthScreen::settle()
{
    drainEvents();
}

void AuthScreen::finishTransitions()
{
    world.clock->advance(std::chrono::milliseconds(400));
    // Objects released with deleteLater() are asked for by event type, since plain event
    // processing outside a running loop can leave them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
}

void AuthScreen::tap(QWidget *widget)
{
    // The click goes to the window at the widget's centre, so Qt picks the receiver. A 100x40
    // widget at (20, 100) is hit at (69, 119). The widget has to sit inside this window.
    const QPoint at = widget->mapTo(m_window.get(), widget->rect().center());
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, at);
    drainEvents();
}

QPushButton *AuthScreen::button(const QString &text) const
{
    for (QPushButton *b : m_window->findChildren<QPushButton *>()) {
        if (b->isVisible() && b->text() == text)
            return b;
    }
    return nullptr;
}

void typeText(QWidget *widget, const QString &text)
{
    // Each pass sends the text between two boundaries. For "a" plus a thumbs-up with a skin tone
    // the boundaries are 1 and 5, giving two events; empty text gives -1 at once and sends
    // nothing.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(start, end - start),
                            Qt::NoModifier);
        start = end;
    }
}

void click(QWidget *widget)
{
    // Sent straight to the widget, so an overlay above it does not take the click as it would with
    // AuthScreen::tap(). Events are not drained afterwards; callers settle or wait themselves.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace orvat::test
