#pragma once

#include <QObject>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvat {

// Hands the SDK's answers and callbacks to its user on later turns of the event
// loop, strictly in the order they were posted. A job posted while the queue
// runs waits for the next turn; a job that destroys the queue stops the run.
class DeliveryQueue : public QObject
{
public:
    explicit DeliveryQueue(QObject *parent = nullptr);

    void post(std::function<void()> job);

    // co_await queue.nextTurn(): resumes after everything posted before it.
    auto nextTurn()
    {
        struct Awaiter
        {
            DeliveryQueue *queue;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                queue->post([handle] { handle.resume(); });
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    void drain();

    std::deque<std::function<void()>> m_jobs;
    bool m_scheduled = false;
};

// A value that arrives later: fulfil() once, co_await it anywhere. Fulfil it
// from a job of a DeliveryQueue to keep the answer in order with callbacks.
template <typename T> class Pending
{
    struct State
    {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Pending()
        : m_state(std::make_shared<State>())
    {}

    bool isFulfilled() const { return m_state->value.has_value(); }

    void fulfil(T value) const
    {
        if (m_state->value)
            return;
        m_state->value.emplace(std::move(value));
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) const { state->waiter = handle; }
            T await_resume() const { return *state->value; }
        };
        return Awaiter{m_state};
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace orvat
