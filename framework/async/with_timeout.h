#pragma once

#include "async_errors.h"
#include "clock.h"
#include "shared_task.h"

#include <coroutine>

namespace orvat {

namespace detail {
template<typename T>
class TimeoutAwaiter
{
public:
    TimeoutAwaiter(SharedTask<T> work, std::chrono::milliseconds limit, Clock &clock)
        : m_work(std::move(work))
        , m_limit(limit)
        , m_clock(clock)
    {}

    bool await_ready() const { return m_work.isDone(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // Whichever comes first resumes; the other finds `settled` and does nothing,
        // so a late result never touches a frame that has moved on.
        auto settled = std::make_shared<bool>(false);
        auto timedOut = m_timedOut;
        TimerHandle timer = m_clock.singleShot(m_limit, [handle, settled, timedOut] {
            if (*settled)
                return;
            *settled = true;
            *timedOut = true;
            handle.resume();
        });
        m_work.whenDone([handle, settled, timer] {
            if (*settled)
                return;
            *settled = true;
            timer.cancel();
            handle.resume();
        });
    }

    T await_resume() const
    {
        if (*m_timedOut)
            throw TimeoutException();
        if constexpr (std::is_void_v<T>)
            m_work.get();
        else
            return m_work.get();
    }

private:
    SharedTask<T> m_work;
    std::chrono::milliseconds m_limit;
    Clock &m_clock;
    std::shared_ptr<bool> m_timedOut = std::make_shared<bool>(false);
};
} // namespace detail

// Waits at most `limit` for `work`, then throws TimeoutException. The work is not
// cancelled: it runs on to its end, and its late result or error is dropped.
template<typename T>
QCoro::Task<T> withTimeout(SharedTask<T> work, std::chrono::milliseconds limit, Clock &clock)
{
    co_return co_await detail::TimeoutAwaiter<T>(std::move(work), limit, clock);
}

template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> work, std::chrono::milliseconds limit, Clock &clock)
{
    return withTimeout(SharedTask<T>(std::move(work)), limit, clock);
}

} // namespace orvat
