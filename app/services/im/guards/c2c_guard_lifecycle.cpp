/*
 * Runs one injected operation on the first turn of the event loop and again whenever the
 * application comes back to the resumed state. create() wires the state listener and the deferred
 * first run, and both lead into trigger(), which hands out the current run instead of starting a
 * second. makeC2cGuardLifecycle() supplies the run test and uses refreshLists() as the operation.
 * A shared disposed flag lets a run that is already under way stop between its steps.
 */
#include "c2c_guard_lifecycle.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "c2c_guard_list_refresh.h"
#include "engine/app_lifecycle.h"

#include <QTimer>

namespace orvat {

namespace {
QCoro::Task<> ignoringFailure(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // Best-effort refreshes: one that fails must not keep the others from running.
    }
}

QCoro::Task<> refreshLists(std::shared_ptr<C2cGuardListRefresh> lists,
                           std::shared_ptr<bool> disposed)
{
    co_await ignoringFailure(lists->awaitFirstConversationLoad());
    if (*disposed)
        co_return;
    lists->refreshLocalState();
    // Both tasks start before either is awaited, so the two synchronisations overlap and the
    // friend refresh waits for both.
    SharedTask<void> guards(ignoringFailure(lists->synchronizeGuards(true)));
    SharedTask<void> memberships(ignoringFailure(lists->synchronizeGroupMemberships()));
    co_await guards;
    co_await memberships;
    if (*disposed)
        co_return;
    co_await ignoringFailure(lists->refreshFriends());
    if (*disposed)
        co_return;
    // Needs no wrapper: nothing follows it that a failure could hold up, and runQuietly() swallows
    // the exception.
    co_await lists->refreshConversations();
}
} // namespace

C2cGuardLifecycle::C2cGuardLifecycle(RunTest runTest, Operation operation)
    : m_runTest(std::move(runTest))
    , m_operation(std::move(operation))
{}

std::shared_ptr<C2cGuardLifecycle> C2cGuardLifecycle::create(RunTest runTest, Operation operation,
                                                             AppLifecycle *lifecycle)
{
    std::shared_ptr<C2cGuardLifecycle> self(
        new C2cGuardLifecycle(std::move(runTest), std::move(operation)));
    self->m_listener = std::make_unique<QObject>();
    std::weak_ptr<C2cGuardLifecycle> weak = self;
    if (lifecycle) {
        const AppLifecycleState state = lifecycle->state();
        // Detached counts as foreground only here. onStateChanged() accepts Resumed alone, so
        // going from Detached to Resumed during start is no return to the foreground and adds no
        // run.
        self->m_foreground =
            state == AppLifecycleState::Detached || state == AppLifecycleState::Resumed;
        QObject::connect(lifecycle, &AppLifecycle::stateChanged, self->m_listener.get(),
                         [weak](AppLifecycleState next) {
                             if (const auto s = weak.lock())
                                 s->onStateChanged(next);
                         });
    }
    // The listener is the timer's context, so a dispose() before the first turn also cancels the
    // first run.
    QTimer::singleShot(0, self->m_listener.get(), [weak] {
        const auto s = weak.lock();
        if (!s)
            return;
        s->m_waitingForFirstRun = false;
        (void)s->trigger();
    });
    return self;
}

QCoro::Task<> C2cGuardLifecycle::trigger()
{
    if (m_disposed || !m_foreground || !m_runTest || !m_runTest())
        return nothing();
    if (isRunning())
        return m_inFlight.result();
    SharedTask<void> run(runQuietly(m_operation));
    m_inFlight = run;
    std::weak_ptr<C2cGuardLifecycle> weak = weak_from_this();
    run.whenDone([weak, run] {
        const auto s = weak.lock();
        // Clears the slot only while it still holds this run, so a late callback cannot wipe a
        // newer one.
        if (s && s->m_inFlight == run)
            s->m_inFlight = SharedTask<void>();
    });
    return run.result();
}

// Static, with the operation taken by value: the run owns what it calls and may outlive the
// lifecycle object.
QCoro::Task<> C2cGuardLifecycle::runQuietly(Operation operation)
{
    try {
        co_await operation();
    } catch (...) {
        // Every failure of a run is swallowed; the next return to the
        // foreground runs again.
    }
}

void C2cGuardLifecycle::onStateChanged(AppLifecycleState state)
{
    const bool wasForeground = m_foreground;
    m_foreground = state == AppLifecycleState::Resumed;
    // Until the timer has fired, a resume is left to it, so start does not trigger twice.
    if (!wasForeground && m_foreground && !m_waitingForFirstRun)
        (void)trigger();
}

void C2cGuardLifecycle::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Drops the state connection and a pending first run; an operation already running is not
    // cancelled by this.
    m_listener.reset();
}

std::shared_ptr<C2cGuardLifecycle> makeC2cGuardLifecycle(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    const SessionState session = ref.read(sessionStoreProvider);
    auto disposed = std::make_shared<bool>(false);
    const Ref build = ref;
    // Authentication is judged on the session captured at build time, while the next step is read
    // afresh on each call.
    const C2cGuardLifecycle::RunTest runTest = [session, build] {
        if (!session.isAuthenticated() || !build.mounted())
            return false;
        return build.read(sessionStoreProvider).nextStep == QStringLiteral("entry_home");
    };
    const C2cGuardLifecycle::Operation operation = [build, disposed] {
        return refreshLists(build.read(c2cGuardListRefreshProvider), disposed);
    };
    auto lifecycle = C2cGuardLifecycle::create(runTest, operation, ref.read(appLifecycleProvider));
    ref.onDispose([disposed, weak = std::weak_ptr(lifecycle)] {
        *disposed = true;
        if (const auto l = weak.lock())
            l->dispose();
    });
    return lifecycle;
}

} // namespace orvat
