#pragma once

#include "run_task.h"

#include <stdexcept>

namespace orvat::test {

// Starts a task and lets a test look at it while time is moved by hand:
// done() without running the event loop, then value() or error().
template <typename T> class TaskProbe
{
public:
    explicit TaskProbe(QCoro::Task<T> task)
        : m_state(std::make_shared<detail::RunState<T>>())
    {
        detail::capture<T>(std::move(task), m_state);
    }

    bool done() const { return m_state->done; }
    bool failed() const { return m_state->done && m_state->error; }

    // The result; rethrows the task's error; throws when it has not ended.
    decltype(auto) value() const
    {
        if (!m_state->done)
            throw std::logic_error("TaskProbe: the task has not finished");
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return static_cast<const T &>(*m_state->value);
    }

    std::exception_ptr error() const { return m_state->error; }

private:
    std::shared_ptr<detail::RunState<T>> m_state;
};

} // namespace orvat::test
