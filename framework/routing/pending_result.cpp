/*
 * Hands one value to the coroutines waiting for it; copies share the state, and waiters resume
 * inside complete().
 */
#include "pending_result.h"

namespace orvat {

namespace {
// Takes the result by value, so the coroutine frame keeps the shared state alive while it waits.
QCoro::Task<std::any> awaitResult(PendingResult result)
{
    co_return co_await result;
}
} // namespace

PendingResult::PendingResult()
    : m_state(std::make_shared<State>())
{}

void PendingResult::complete(std::any value)
{
    if (m_state->done)
        return;
    // Set before a waiter resumes, so a nested complete() returns at once.
    m_state->done = true;
    m_state->value = std::move(value);
    const auto state = m_state; // a resumed waiter may drop the last other copy
    auto waiters = std::move(state->waiters);
    state->waiters.clear();
    for (auto handle : waiters)
        handle.resume();
}

QCoro::Task<std::any> PendingResult::wait() const
{
    return awaitResult(*this);
}

} // namespace orvat
