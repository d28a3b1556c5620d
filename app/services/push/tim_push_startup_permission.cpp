/*
 * Three sources feed schedule(), which queues check() on the event loop; check() reads the session
 * and the app state afresh and, when both fit, starts the request() coroutine. A trigger carries
 * no data, so the sources may fire in any order or several times over. Once the request is
 * answered, the push lifecycle is told to retry.
 */
#include "tim_push_startup_permission.h"

#include "app/core/platform/first_frame.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/permission/app_startup_permission_requester.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "tim_push_lifecycle.h"

namespace orvat {

namespace {

// Before the window first shows the lifecycle is still detached: not known yet.
bool knownAndNotResumed(const AppLifecycle *lifecycle)
{
    // A null lifecycle, Detached and Resumed all give false, so only a state known to be something
    // else holds the check back.
    return lifecycle && lifecycle->state() != AppLifecycleState::Detached &&
           lifecycle->state() != AppLifecycleState::Resumed;
}

} // namespace

TimPushStartupPermission::TimPushStartupPermission(Ref ref)
    : m_ref(std::move(ref))
    , m_context(std::make_unique<QObject>())
{}

void TimPushStartupPermission::listen()
{
    // Weak, so the listeners below do not keep this object alive; a trigger that fires after its
    // end does nothing.
    const std::weak_ptr<TimPushStartupPermission> weak = weak_from_this();
    const auto trigger = [weak] {
        if (const auto self = weak.lock())
            self->schedule();
    };
    const SharedTask<void> firstFrame = m_ref.read(firstFrameProvider);
    if (firstFrame.isValid())
        firstFrame.whenDone(trigger);
    m_ref.listen(sessionStoreProvider,
                 [trigger](const SessionState *, const SessionState &) { trigger(); });
    if (AppLifecycle *lifecycle = m_ref.read(appLifecycleProvider))
        QObject::connect(lifecycle, &AppLifecycle::stateChanged, m_context.get(),
                         [trigger](AppLifecycleState state) {
                             if (state == AppLifecycleState::Resumed)
                                 trigger();
                         });
}

void TimPushStartupPermission::dispose()
{
    // From here on m_context is null, and this flag keeps schedule() from using it. Deleting the
    // QObject also discards the checks still queued to it.
    m_disposed = true;
    m_context.reset();
}

void TimPushStartupPermission::schedule()
{
    if (m_disposed)
        return;
    const std::weak_ptr<TimPushStartupPermission> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_context.get(),
        [weak] {
            if (const auto self = weak.lock())
                self->check();
        },
        Qt::QueuedConnection);
}

void TimPushStartupPermission::check()
{
    // Several triggers may queue several checks; the first that passes sets m_requested and the
    // rest stop here.
    if (m_disposed || m_requested)
        return;
    const SessionState session = m_ref.read(sessionStoreProvider);
    // This return and the next leave m_requested false, so a later trigger gets another try.
    if (!session.isAuthenticated() || session.nextStep == QStringLiteral("complete_profile"))
        return;
    if (knownAndNotResumed(m_ref.read(appLifecycleProvider)))
        return;
    // Set before the coroutine starts, so a request that fails is not repeated either.
    m_requested = true;
    spawn(request(weak_from_this(), m_ref), QStringLiteral("push.permission"),
          m_ref.read(loggerProvider));
}

QCoro::Task<> TimPushStartupPermission::request(std::weak_ptr<TimPushStartupPermission> weak,
                                                Ref ref)
{
    const std::shared_ptr<AppStartupPermissionRequester> requester =
        ref.read(appStartupPermissionRequesterProvider);
    bool answered = false; // whatever the answer was
    try {
        co_await requester->request();
        answered = true;
    } catch (...) {
        // A failed request is left at that: no reconcile follows it.
    }
    // Locked only after the wait, so a pending request does not prolong the object's life.
    const auto self = weak.lock();
    if (!answered || !self || self->m_disposed)
        co_return;
    ref.read(timPushLifecycleProvider.notifier()).retry();
}

std::shared_ptr<TimPushStartupPermission> makeTimPushStartupPermission(Ref &ref)
{
    auto permission = std::make_shared<TimPushStartupPermission>(ref);
    // weak_from_this() is still empty inside the constructor, so listening has to wait until
    // make_shared has returned.
    permission->listen();
    ref.onDispose([permission] { permission->dispose(); });
    return permission;
}

} // namespace orvat
