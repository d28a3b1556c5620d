#include "action_guard.h"

#include <optional>

namespace orvat {

struct ActionGuard::State
{
    Clock *clock;
    std::chrono::milliseconds interval;
    std::optional<std::chrono::nanoseconds> lastStart;
    bool running = false;
};

ActionGuard::ActionGuard(Clock &clock, std::chrono::milliseconds interval)
    : m_state(std::make_shared<State>(State{&clock, interval, std::nullopt, false}))
{}

ActionGuard::~ActionGuard() = default;

bool ActionGuard::isRunning() const
{
    return m_state->running;
}

void ActionGuard::clearLastRun()
{
    m_state->lastStart.reset();
}

std::chrono::milliseconds ActionGuard::interval() const
{
    return m_state->interval;
}

QCoro::Task<> ActionGuard::run(Action action)
{
    return runGuarded(m_state, std::move(action));
}

QCoro::Task<> ActionGuard::runGuarded(std::shared_ptr<State> state, Action action)
{
    // Everything up to the first await runs synchronously (tasks are eager), so
    // a second tap in the same frame already sees this run's state.
    const auto now = state->clock->monotonic();
    if (state->running)
        co_return;
    if (state->lastStart && now - *state->lastStart < state->interval)
        co_return;
    state->running = true;
    state->lastStart = now;
    try {
        co_await action();
    } catch (...) {
        state->running = false;
        throw;
    }
    state->running = false;
}

} // namespace orvat
