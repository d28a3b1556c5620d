#pragma once

#include "framework/async/clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Drops double taps and repeated actions: while a guarded action runs, and for
// `interval` after the start of the last accepted one, further runs are
// ignored. Time is read from the clock's monotonic time, so setting the wall
// clock back cannot block the guarded place.
class ActionGuard
{
public:
    using Action = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds defaultInterval{500};

    explicit ActionGuard(Clock &clock, std::chrono::milliseconds interval = defaultInterval);
    ~ActionGuard();

    ActionGuard(const ActionGuard &) = delete;
    ActionGuard &operator=(const ActionGuard &) = delete;

    // Runs `action` unless the call is ignored; completes when the action has
    // finished (at once when ignored). An error of the action reaches the caller.
    QCoro::Task<> run(Action action);

    bool isRunning() const;
    // Forgets when the last run started, so the next call after this run is
    // accepted at once (a run still in progress keeps blocking).
    void clearLastRun();
    std::chrono::milliseconds interval() const;

private:
    struct State;
    static QCoro::Task<> runGuarded(std::shared_ptr<State> state, Action action);

    // Shared with runs in flight, so a guard destroyed while its action is
    // still running leaves nothing dangling.
    std::shared_ptr<State> m_state;
};

} // namespace orvat
