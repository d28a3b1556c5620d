/*
 * Builds the window, provider container and router that page tests run in, and drives them. A
 * subclass calls build() once its server answers are ready, then open(), after which a test can
 * wait for replies, advance the clock and read the toast. Container, window and router do not
 * exist before build(), so the accessors must not be used earlier. Work started by a page runs on
 * the event loop, which is why most steps end by draining it.
 */
#include "routed_page_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/session_startup.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/api/client/network_quiet.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace orvat::test {

namespace {

// Reports a fixed idle state without calling the base class's build(), so none of the base's own
// start-up there takes place.
class IdleImConnection : public ImConnectionController
{
protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

// With the connection idle the list is never loaded: a flow that reaches it
// (the clean-up after a block) must not try to connect.
class IdleConversations : public ImConversationsController
{
protected:
    QCoro::Task<QList<ImConversation>> build() override { co_return QList<ImConversation>(); }
};

// Both parameters are taken by value because a coroutine keeps copies of them in its frame; a
// reference to the caller's string could dangle once the push suspends. The QPointer turns null if
// the router is destroyed before the body runs.
QCoro::Task<> push(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}

// Tries the root itself, then its descendants, and returns the first presenter found or null. The
// root must not be null.
OrvatToastPresenter *presenterIn(QWidget *root)
{
    if (OrvatToastPresenter *presenter = OrvatToastPresenter::of(root))
        return presenter;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (OrvatToastPresenter *presenter = OrvatToastPresenter::of(w))
            return presenter;
    }
    return nullptr;
}

} // namespace

// The date is in local time, so pages read 15:30 in whatever time zone the test runs; milliseconds
// are multiplied by 1000 because the clock counts microseconds. The persistence uses the engine
// and the server's address, so both are declared before it.
RoutedPageScreen::RoutedPageScreen()
    : clock(std::make_shared<VirtualClock>(
          QDateTime(QDate(2026, 12, 16), QTime(15, 30)).toMSecsSinceEpoch() * 1000))
    , server(clock)
    , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
{
    applyAppTheme();
}

RoutedPageScreen::~RoutedPageScreen()
{
    // A subclass's handlers may read its members, which are gone by now.
    server.holdEverything();
    // The window goes first, while the container its scope refers to is still alive. Draining then
    // runs the work left behind by the pages before the container, server and engine are
    // destroyed.
    m_window.reset();
    drainEvents();
}

void RoutedPageScreen::build(std::vector<Override> overrides, const Routes &routes, QSize size)
{
    const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), QStringLiteral("42")};
    std::vector<Override> all{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
        imConnectionStateProvider.overrideWith([] { return std::make_shared<IdleImConnection>(); }),
        imConversationsProvider.overrideWith([] { return std::make_shared<IdleConversations>(); }),
    };
    for (Override &override : overrides)
        all.push_back(std::move(override));
    m_container = std::make_unique<ProviderContainer>(std::move(all));
    // Preferences are opened to completion before any route or widget is built, so pages find them
    // ready.
    runTask(m_container->read(preferencesProvider).open());

    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {Route{.path = QStringLiteral("/home"), .builder = labelPage}};
    // The routes are asked for only now because the callback needs the finished container. They
    // follow "/home", which stays the initial location.
    for (RouteEntry &route : routes(*m_container))
        config.routes.push_back(std::move(route));
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // This scope borrows the container instead of making one, so the test and the pages share
    // state and the container must outlive the window.
    auto *scope = new ProviderScope(*m_container);
    layout->addWidget(scope);
    m_router = new Router(std::move(config), scope);
    auto *view = new RouterView(m_router);
    // Set before the window is shown, so that overlays run on virtual time from the start and
    // advance() can move them.
    setOverlayClock(view->overlay(), clock.get());
    scope->setChild(view);
    m_window->resize(size);
    m_window->show();
    settle();
}

void RoutedPageScreen::open(const QString &location, const std::function<void()> &prepare)
{
    // Runs before the push, so answers set up here are in place when the page sends its first
    // request. An empty function is skipped.
    if (prepare)
        prepare();
    // The push is spawned and not awaited: open() returns after draining events, whether or not
    // the push has completed.
    spawn(push(m_router, location), QStringLiteral("test.open"));
    settle();
}

QString RoutedPageScreen::toast() const
{
    NavigatorStack *stack = m_router ? m_router->rootNavigator() : nullptr;
    QWidget *top = stack ? stack->topPage() : nullptr;
    // The top page is searched first, so its presenter wins over one elsewhere in the window. The
    // wider search happens only when the page has no presenter at all; one that shows no toast
    // gives an empty string.
    OrvatToastPresenter *presenter = top ? presenterIn(top) : nullptr;
    if (!presenter)
        presenter = presenterIn(m_window.get());
    OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
    return current ? current->message() : QString();
}

bool RoutedPageScreen::waitFor(const std::function<bool()> &done)
{
    return waitUntil(done);
}

void RoutedPageScreen::settle()
{
    // Leaves the virtual clock where it is, so timers that are not yet due stay pending; use
    // advance() for those.
    drainEvents();
}

bool RoutedPageScreen::networkQuiet()
{
    // The qualifier is needed because the plain name would find this member function, which takes
    // no argument.
    return test::networkQuiet(container());
}

void RoutedPageScreen::advance(std::chrono::milliseconds by)
{
    // The clock moves first so that timers falling due are woken, and the drain then runs what
    // they started.
    clock->advance(by);
    drainEvents();
}

} // namespace orvat::test
