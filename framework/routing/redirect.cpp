/*
 * Wraps a synchronous or an asynchronous function so that run() gives the caller a task either
 * way; with neither set, the task yields no redirect.
 */
#include "redirect.h"

namespace orvat {

namespace {
// Function and state are taken by value, so they live in the coroutine frame and the task doesn't
// depend on the Redirect it came from.
QCoro::Task<RedirectResult> runSync(Redirect::SyncFunction function, RouteState state)
{
    co_return function(state);
}

QCoro::Task<RedirectResult> runAsync(Redirect::AsyncFunction function, RouteState state)
{
    co_return co_await function(std::move(state));
}

QCoro::Task<RedirectResult> none()
{
    co_return std::nullopt;
}
} // namespace

Redirect Redirect::sync(SyncFunction function)
{
    Redirect redirect;
    redirect.m_sync = std::move(function);
    return redirect;
}

Redirect Redirect::async(AsyncFunction function)
{
    Redirect redirect;
    redirect.m_async = std::move(function);
    return redirect;
}

QCoro::Task<RedirectResult> Redirect::run(RouteState state) const
{
    if (m_sync)
        return runSync(m_sync, std::move(state));
    if (m_async)
        return runAsync(m_async, std::move(state));
    return none();
}

} // namespace orvat
