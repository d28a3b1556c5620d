/*
 * Copies of a handle act on one shared state, so ending the timer through one shows in all.
 */
#include "timer_handle.h"

namespace orvat {

TimerHandle::TimerHandle(std::function<void()> cancel)
    : m_state(std::make_shared<State>())
{
    m_state->cancel = std::move(cancel);
}

void TimerHandle::cancel() const
{
    if (!m_state || !m_state->active)
        return;
    // Cleared before the callback runs, so a nested cancel() returns at once.
    m_state->active = false;
    if (auto c = std::move(m_state->cancel))
        c();
}

bool TimerHandle::isActive() const
{
    return m_state && m_state->active;
}

void TimerHandle::markDone() const
{
    if (m_state) {
        m_state->active = false;
        m_state->cancel = nullptr;
    }
}

} // namespace orvat
