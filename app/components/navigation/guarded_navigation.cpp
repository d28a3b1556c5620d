/*
 * Runs navigation and modal actions through guards that are kept per navigator and made on first
 * use. A guard runs actions without a result, so guarded() wraps the action to store its value in
 * a shared slot and reads the slot after the run. An empty slot therefore means the action never
 * ran. pushGuarded() holds the guard only while the push starts, then waits for the page outside
 * it. Without a navigator in reach, actions run unguarded.
 */
#include "guarded_navigation.h"

#include "app/core/platform/platform_providers.h"
#include "app/utils/action_guard.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/widgets/provider_scope.h"

#include <QWidget>

namespace orvat {

namespace {

// The guards of one navigator; a child of it, so they end with it.
class NavigatorGuards : public QObject
{
public:
    NavigatorGuards(std::shared_ptr<Clock> clock, QObject *navigator)
        : QObject(navigator)
        , m_clock(std::move(clock))
        , navigation(*m_clock)
        , modal(*m_clock)
    {
        setObjectName(objectNameValue());
    }

    static QString objectNameValue() { return QStringLiteral("orvat-navigation-guards"); }

private:
    // Must stay declared before the two guards: members are initialised in declaration order, and
    // both guards are built from *m_clock. It also keeps the clock alive as long as they are.
    std::shared_ptr<Clock> m_clock;

public:
    ActionGuard navigation;
    ActionGuard modal;
};

// The nearest navigator above the context wins; the router's root navigator is the fallback.
// Contexts that resolve to the same navigator share one pair of guards.
QObject *navigatorOf(const QWidget *context)
{
    if (NavigatorStack *navigator = NavigatorStack::of(context))
        return navigator;
    if (Router *router = Router::of(context))
        return router->rootNavigator();
    return nullptr;
}

std::shared_ptr<Clock> clockOf(const QWidget *context)
{
    if (ProviderContainer *container = ProviderScope::containerOf(context))
        return container->read(clockProvider);
    return std::make_shared<SystemClock>();
}

NavigatorGuards *guardsOf(const QWidget *context)
{
    QObject *navigator = navigatorOf(context);
    if (!navigator)
        return nullptr;
    // The class has no meta-object of its own, so it is found by object name, and the cast below
    // relies on nothing else using that name. Only direct children count, so the guards of a
    // nested navigator are not picked up by an outer one.
    QObject *found = navigator->findChild<QObject *>(NavigatorGuards::objectNameValue(),
                                                     Qt::FindDirectChildrenOnly);
    return found ? static_cast<NavigatorGuards *>(found)
                 : new NavigatorGuards(clockOf(context), navigator);
}

using Result = std::shared_ptr<std::optional<std::any>>;

QCoro::Task<> runInto(GuardedNavigation::Action action, Result result)
{
    // GCC 12 can destroy a temporary task twice when it completes at once inside an
    // assignment from co_await: hold it in a named variable.
    QCoro::Task<std::any> running = action();
    *result = co_await std::move(running);
}

// The slot is read only after the run has ended; if runInto() was never started, it is still
// empty.
QCoro::Task<std::optional<std::any>> resultAfter(QCoro::Task<> run, Result result)
{
    co_await std::move(run);
    co_return *result;
}

// Empty when the guard swallowed the call.
QCoro::Task<std::optional<std::any>> guarded(ActionGuard &guard, GuardedNavigation::Action action)
{
    // Shared because the wrapped action and resultAfter() both need the slot, and either may
    // outlast this call, which returns the task without awaiting it.
    Result result = std::make_shared<std::optional<std::any>>();
    ActionGuard::Action wrapped = [action, result]() { return runInto(action, result); };
    return resultAfter(guard.run(std::move(wrapped)), result);
}

QCoro::Task<std::optional<std::any>> unguarded(GuardedNavigation::Action action)
{
    QCoro::Task<std::any> running = action();
    // Holds a value even if the action returned an empty std::any, so callers can still tell "ran
    // without a result" from "swallowed".
    std::optional<std::any> result = co_await std::move(running);
    co_return result;
}

using PendingPush = std::shared_ptr<std::optional<QCoro::Task<std::any>>>;

// Starts the push and parks its task in `pending` without awaiting it. The guarded action thus
// ends as soon as the page is on its way; awaiting the pop here would keep the guard held while
// the page is open and swallow navigation from that page.
QCoro::Task<std::any> startPush(QPointer<Router> router, QString location, std::any extra,
                                PendingPush pending)
{
    if (router)
        pending->emplace(router->push(location, std::move(extra)));
    co_return std::any{};
}

// The result of `running`; once it is in, `guard` takes the next call at
// once (a page popped, a dialog closed).
template <typename T>
QCoro::Task<T> freeingAfter(QPointer<QObject> guards, ActionGuard NavigatorGuards::*guard,
                            QCoro::Task<T> running)
{
    T value;
    // The failure is kept until the guard has been freed, so a throwing task does not leave the
    // next call blocked by the last run.
    std::exception_ptr failure;
    try {
        value = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The wait can last as long as a page stays open, and the navigator may go away with its
    // guards meanwhile; the QPointer is null then.
    if (auto *held = static_cast<NavigatorGuards *>(guards.data()))
        (held->*guard).clearLastRun();
    if (failure)
        std::rethrow_exception(failure);
    co_return value;
}

QCoro::Task<std::any> untilPopped(QPointer<QObject> guards, QCoro::Task<std::any> pushing)
{
    return freeingAfter(std::move(guards), &NavigatorGuards::navigation, std::move(pushing));
}

} // namespace

QCoro::Task<std::optional<std::any>>
GuardedNavigation::runGuardedNavigation(QPointer<QWidget> context, Action action)
{
    if (!context)
        co_return std::nullopt;
    NavigatorGuards *guards = guardsOf(context);
    if (!guards) {
        auto running = unguarded(std::move(action));
        co_return co_await std::move(running);
    }
    auto running = guarded(guards->navigation, std::move(action));
    co_return co_await std::move(running);
}

QCoro::Task<std::any> GuardedNavigation::pushGuarded(QPointer<QWidget> context, QString location,
                                                     std::any extra)
{
    if (!context)
        co_return std::any{};
    QPointer<Router> router = Router::of(context);
    if (!router)
        co_return std::any{};
    QPointer<QObject> guards = guardsOf(context);
    PendingPush pending = std::make_shared<std::optional<QCoro::Task<std::any>>>();
    Action start = [router, location, extra, pending]() {
        return startPush(router, location, extra, pending);
    };
    auto starting = runGuardedNavigation(context, std::move(start));
    co_await std::move(starting);
    // Nothing was parked: the guard swallowed the call or the router went away first. Returning
    // before untilPopped() matters, because a swallowed tap must not clear the last run of the
    // accepted one.
    if (!pending->has_value())
        co_return std::any{};
    auto popped = untilPopped(std::move(guards), std::move(**pending));
    co_return co_await std::move(popped);
}

QCoro::Task<std::any> GuardedNavigation::pushWithinGuard(QPointer<QWidget> context,
                                                         QString location, std::any extra)
{
    if (!context)
        co_return std::any{};
    QPointer<Router> router = Router::of(context);
    if (!router)
        co_return std::any{};
    QPointer<QObject> guards = guardsOf(context);
    // No guard is taken here, but the navigation guard's last run is still cleared after the pop.
    auto popped = untilPopped(std::move(guards), router->push(location, std::move(extra)));
    co_return co_await std::move(popped);
}

QCoro::Task<std::optional<std::any>> GuardedNavigation::runGuardedModal(QPointer<QWidget> context,
                                                                        Action action)
{
    if (!context)
        co_return std::nullopt;
    NavigatorGuards *found = guardsOf(context);
    if (!found) {
        auto running = unguarded(std::move(action));
        co_return co_await std::move(running);
    }
    // Unlike a push, the modal's whole run stays inside the guard, so the guard is held until the
    // dialog's task ends.
    auto closed = freeingAfter(QPointer<QObject>(found), &NavigatorGuards::modal,
                               guarded(found->modal, std::move(action)));
    co_return co_await std::move(closed);
}

} // namespace orvat
