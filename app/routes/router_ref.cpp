/*
 * Builds the app's router for one session identity and decides where each navigation may go.
 * makeAppRouter creates a shared Instance, hooks store listeners to it and gives the Router an
 * asynchronous redirect; both reach the Instance through weak pointers. The redirect decides at
 * once from the stores, except for companion locations, which wait for a freshly loaded status.
 * Since that wait can outlast the session, the code checks after each suspension that the Instance
 * is still in use.
 */
#include "router_ref.h"

#include "app/api/companion/companion_providers.h"
#include "app/config/companion_availability.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/companion/pending_companion_destination.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app/stores/share/pending_share_link.h"
#include "app/viewmodels/home/home_view_model.h"
#include "app_redirect.h"
#include "app_route_table.h"
#include "framework/routing/router.h"

#include <qcoro/qcorotimer.h>

namespace orvat {

// State shared by the AppRouter handle, the dispose callback and running redirects. The router
// member stays null while the Router is being constructed and is null again after disposal.
struct AppRouter::Instance
{
    Ref ref;
    SessionIdentity identity;
    bool alive = true;
    std::optional<QString> lastCompanionLocation;
    std::unique_ptr<Router> router;

    AppRedirectWorld world() const
    {
        return AppRedirectWorld{ref.read(sessionStoreProvider),
                                ref.read(introGuideStoreProvider).completedVersion,
                                ref.read(pendingShareLinkProvider).get(),
                                ref.read(pendingCompanionDestinationProvider).get()};
    }

    // Stricter than checking alive: it also fails once the session identity differs from the one
    // this router was built for.
    bool stillCurrent() const
    {
        return alive && ref.mounted() && ref.read(sessionIdentityProvider) == identity;
    }
};

namespace {

using Instance = AppRouter::Instance;

// Trimmed for the comparison with the identity: " 42 " counts as "42", while a missing id stays
// missing.
std::optional<QString> trimmedUserId(const SessionState &state)
{
    return state.userId ? std::optional<QString>(state.userId->trimmed()) : std::nullopt;
}

void refreshIfCurrent(const Instance &instance)
{
    if (!instance.alive || !instance.ref.mounted() || !instance.router)
        return;
    const SessionState &state = instance.ref.read(sessionStoreProvider);
    // The session store can already hold another session while this router still exists;
    // refreshing then would judge the old router by the new session.
    if (state.generation != instance.identity.generation ||
        trimmedUserId(state) != instance.identity.userId)
        return;
    instance.router->refresh();
}

// A companion location is judged by a freshly loaded status: each new
// location reloads it once, a second run for the same one does not.
QCoro::Task<RedirectResult> checkCompanionRoute(std::shared_ptr<Instance> instance, QString uri)
{
    if (!instance->router) {
        // Asked while the router is being built (a kept companion location as
        // the first one): judge it once the build is over.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
        // Even a zero wait goes through the event loop, so makeAppRouter can finish storing the
        // router first.
        co_await std::move(pause);
        if (!instance->alive || !instance->ref.mounted())
            co_return AppRoutes::home;
    }
    Ref ref = instance->ref;
    if (instance->lastCompanionLocation != uri) {
        // Recorded before the reload, so a refresh caused by the loaded status finds the same
        // location and does not start another load.
        instance->lastCompanionLocation = uri;
        ref.invalidate(companionStatusProvider);
    }
    std::optional<CompanionStatus> status;
    try {
        const SharedTask<CompanionStatus> pending = ref.read(companionStatusProvider.future());
        status = co_await pending;
    } catch (...) {
        // A failed load is treated as no status, which keeps the destination below.
        status.reset();
    }
    if (!instance->stillCurrent())
        co_return AppRoutes::home;
    const auto kept = ref.read(pendingCompanionDestinationProvider);
    if (!status) {
        // Remembered with the identity it was asked under; world() hands it to later redirect
        // decisions.
        kept->remember(uri, instance->identity);
        co_return AppRoutes::home;
    }
    // The status is known now, so the destination is dropped even if the route turns out to be
    // refused.
    kept->clear();
    if (allowsCompanionRoute(status->switches(), uri))
        co_return std::nullopt;
    // For a refused location with historyEnabled true the result is companionBookings; with it
    // false, home.
    co_return status->historyEnabled ? AppRoutes::companionBookings : AppRoutes::home;
}

// Parameters are taken by value because the coroutine can outlive its caller. The locked pointer
// then keeps the Instance in memory during the wait, though not alive in the sense of its flag.
QCoro::Task<RedirectResult> appRedirect(std::weak_ptr<Instance> weak, RouteState state)
{
    const std::shared_ptr<Instance> instance = weak.lock();
    if (!instance || !instance->alive || !instance->ref.mounted())
        co_return std::nullopt;
    // Leaving the companion area forgets the last location, so returning to the same one loads the
    // status again.
    if (!isCompanionLocation(state.path))
        instance->lastCompanionLocation.reset();
    const AppRedirectDecision decision = decideAppRedirect(state, instance->world());
    switch (decision.kind) {
    case AppRedirectDecision::Kind::Stay:
        // The home tab starts loading before its page is built.
        preloadHomeForRoute(instance->ref, state.path);
        co_return std::nullopt;
    case AppRedirectDecision::Kind::Redirect:
        co_return decision.location;
    case AppRedirectDecision::Kind::CheckCompanion:
        break;
    }
    auto checking = checkCompanionRoute(instance, state.uri);
    co_return co_await std::move(checking);
}

// If another field starts to affect which routes are allowed, it has to be compared here too, or
// its change will not refresh the router.
bool sameSwitches(const CompanionStatus &a, const CompanionStatus &b)
{
    return a.enabled == b.enabled && a.historyEnabled == b.historyEnabled &&
           a.salesEnabled == b.salesEnabled;
}

} // namespace

AppRouter::AppRouter(std::shared_ptr<Instance> instance)
    : m_instance(std::move(instance))
{}

AppRouter::~AppRouter() = default;

// Null once the provider is disposed, even if the handle is still held.
Router *AppRouter::router() const
{
    return m_instance->router.get();
}

const SessionIdentity &AppRouter::identity() const
{
    return m_instance->identity;
}

bool AppRouter::isAlive() const
{
    return m_instance->alive;
}

void AppRouter::refreshCurrentRouter() const
{
    refreshIfCurrent(*m_instance);
}

std::shared_ptr<AppRouter> makeAppRouter(Ref &ref)
{
    auto instance = std::make_shared<Instance>();
    instance->ref = ref;
    instance->identity = ref.watch(sessionIdentityProvider);
    std::weak_ptr<Instance> weak = instance;

    ref.listen(sessionStoreProvider, [weak](const SessionState *, const SessionState &) {
        if (auto current = weak.lock())
            refreshIfCurrent(*current);
    });
    ref.listen(introGuideStoreProvider, [weak](const IntroGuideState *, const IntroGuideState &) {
        if (auto current = weak.lock())
            refreshIfCurrent(*current);
    });
    ref.listen(companionStatusProvider, [weak](const AsyncValue<CompanionStatus> *previous,
                                               const AsyncValue<CompanionStatus> &next) {
        if (next.isLoading() || next.hasError() || !next.hasValue())
            return;
        // With no earlier value there is nothing to compare, so the first loaded status refreshes
        // the router.
        const CompanionStatus *before = previous ? previous->valueOrNull() : nullptr;
        if (before && sameSwitches(*before, next.value()))
            return;
        if (auto current = weak.lock())
            refreshIfCurrent(*current);
    });

    AppRouteContext context;
    context.pages.container = &ref.container();
    context.lifecycle = ref.read(appLifecycleProvider);
    context.clock = ref.read(clockProvider);

    RouterConfig config;
    config.routes = appRouteTable(context);
    config.initialLocation = firstAppLocation(instance->world());
    config.redirect =
        Redirect::async([weak](RouteState state) { return appRedirect(weak, std::move(state)); });
    config.logger = ref.read(loggerProvider);
    // The redirect may run during this construction, which is why checkCompanionRoute handles a
    // null router.
    instance->router = std::make_unique<Router>(std::move(config));
    instance->router->setObjectName(QStringLiteral("root-navigator"));

    // This strong capture keeps the Instance until disposal. The flag is cleared before the router
    // is destroyed, so code that runs during the teardown already sees it as over.
    ref.onDispose([instance] {
        instance->alive = false;
        instance->router.reset();
    });
    return std::make_shared<AppRouter>(instance);
}

} // namespace orvat
