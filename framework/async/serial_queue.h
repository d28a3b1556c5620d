#pragma once

#include "shared_task.h"

#include <type_traits>

namespace orvat {

// Runs enqueued operations one after another, in call order. Each caller gets
// its own operation's result or error; a failed operation never blocks the next,
// so the chain itself never fails.
class SerialQueue
{
public:
    // `start` is called (with no arguments) once the previous operation has ended,
    // and returns the QCoro::Task of this operation.
    template<typename Start>
    auto enqueue(Start start) -> QCoro::Task<typename std::invoke_result_t<Start &>::value_type>
    {
        using R = typename std::invoke_result_t<Start &>::value_type;
        SharedTask<R> operation(runAfter<R, Start>(m_tail, std::move(start)));
        m_tail = SharedTask<void>(settle<R>(operation));
        return operation.result();
    }

    // Completes when everything enqueued so far has ended.
    QCoro::Task<> whenIdle() const { return settle<void>(m_tail); }

    bool isIdle() const { return !m_tail.isValid() || m_tail.isDone(); }

private:
    template<typename R, typename Start>
    static QCoro::Task<R> runAfter(SharedTask<void> previous, Start start)
    {
        if (previous.isValid())
            co_await settle<void>(previous);
        if constexpr (std::is_void_v<R>)
            co_await start();
        else
            co_return co_await start();
    }

    template<typename R>
    static QCoro::Task<> settle(SharedTask<R> task)
    {
        if (!task.isValid())
            co_return;
        try {
            co_await task;
        } catch (...) {
        }
    }

    SharedTask<void> m_tail;
};

} // namespace orvat
