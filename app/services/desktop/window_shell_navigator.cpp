/*
 * Moves the main window, and the router behind it, to where a notification click leads. The router
 * is asked for anew on each call, so a replaced one is picked up, and without one go() and push()
 * do nothing. Callers can await firstFrameDrawn() before they navigate.
 */
#include "window_shell_navigator.h"

#include "engine/engine_view.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

namespace orvat {

namespace {
QCoro::Task<> awaited(SharedTask<void> task)
{
    co_await task;
}

// The pointer and the text live in the coroutine itself, and a router destroyed before the push
// begins reads as null.
QCoro::Task<> pushed(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}
} // namespace

WindowShellNavigator::WindowShellNavigator(QWidget *window, EngineView *view,
                                           std::function<Router *()> router)
    : m_window(window)
    , m_router(std::move(router))
{
    // Without a view there is nothing to wait for.
    if (!view || view->hasRenderedFirstFrame()) {
        m_firstFrame.setDone();
        return;
    }
    // With m_context as receiver, both connections end with the navigator, so neither lambda can
    // run on a destroyed object.
    QObject::connect(view, &EngineView::firstFrame, &m_context, [this] { m_firstFrame.setDone(); });
    // A view that goes before it drew leaves no click waiting for ever.
    QObject::connect(view, &QObject::destroyed, &m_context, [this] { m_firstFrame.setDone(); });
}

WindowShellNavigator::~WindowShellNavigator() = default;

QString WindowShellNavigator::currentLocation() const
{
    Router *router = m_router ? m_router() : nullptr;
    return router ? router->location() : QString();
}

void WindowShellNavigator::go(const QString &location)
{
    if (Router *router = m_router ? m_router() : nullptr)
        router->go(location);
}

void WindowShellNavigator::push(const QString &location)
{
    if (Router *router = m_router ? m_router() : nullptr)
        spawn(pushed(QPointer<Router>(router), location),
              QStringLiteral("desktop.notifications.push"));
}

QCoro::Task<> WindowShellNavigator::firstFrameDrawn()
{
    return awaited(m_firstFrame.task());
}

void WindowShellNavigator::raiseWindow()
{
    if (!m_window)
        return;
    QWidget *window = m_window->window();
    // showNormal() would also undo a maximized window, so it is kept for leaving the minimized
    // state.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace orvat
