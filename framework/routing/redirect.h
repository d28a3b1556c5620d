#pragma once

#include "route_state.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A location to go to instead, or nothing to stay.
using RedirectResult = std::optional<QString>;

// A redirect, synchronous or asynchronous. An asynchronous one may take as long
// as it needs: a newer navigation simply drops its answer.
//
// The asynchronous function itself may capture; let it call a free coroutine
// that takes what it needs by value (capturing coroutine lambdas miscompile).
class Redirect
{
public:
    using SyncFunction = std::function<RedirectResult(const RouteState &)>;
    using AsyncFunction = std::function<QCoro::Task<RedirectResult>(RouteState)>;

    Redirect() = default;
    static Redirect sync(SyncFunction function);
    static Redirect async(AsyncFunction function);

    bool isSet() const { return m_sync || m_async; }
    bool isAsync() const { return static_cast<bool>(m_async); }

    // Runs the redirect; a synchronous one answers without suspending.
    QCoro::Task<RedirectResult> run(RouteState state) const;

private:
    SyncFunction m_sync;
    AsyncFunction m_async;
};

} // namespace orvat
