#pragma once

#include <functional>

namespace orvat {

// Runs `work` once, on a later turn of the application's event loop: out of
// whatever teardown is under way now (a router, a messenger going), so what it
// resumes never finds that object half destroyed.
//
// When that turn never comes, because the loop has ended and the application
// throws its queue away as it goes, `work` runs then instead. What it ends (a
// pending result, a waiting call) therefore never hangs for good, and the
// coroutines waiting on it are freed. Without an application it runs at once.
//
// `work` must not throw: it may run from a destructor.
void runOnLaterTurn(std::function<void()> work);

} // namespace orvat
