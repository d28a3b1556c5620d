#pragma once

#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// A value that arrives once (a popped page's result, a dismissed overlay's).
// Copies share it; the first complete() wins, later ones do nothing. Waiters
// resume inside complete(), so complete only once your own state is settled.
class PendingResult
{
public:
    PendingResult();

    void complete(std::any value = {});
    bool isDone() const { return m_state->done; }
    const std::any &value() const { return m_state->value; }

    // Resolves with the value, at once when it is already there.
    QCoro::Task<std::any> wait() const;

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) const
            {
                state->waiters.push_back(handle);
            }
            std::any await_resume() const { return state->value; }
        };
        return Awaiter{m_state};
    }

    bool operator==(const PendingResult &other) const { return m_state == other.m_state; }

private:
    struct State
    {
        bool done = false;
        std::any value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> m_state;
};

// The value of a result when it holds a T.
template <typename T> std::optional<T> resultAs(const std::any &value)
{
    if (const T *typed = std::any_cast<T>(&value))
        return *typed;
    return std::nullopt;
}

} // namespace orvat
