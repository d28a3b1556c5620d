#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace orvat {

template<typename T>
class SharedTaskSource;

// One running piece of work that many may await: it runs once, and every
// awaiter gets its result (a copy) or its exception. Copies share the work.
// The work runs to its end even when nobody awaits it any more.
template<typename T = void>
class SharedTask
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State
    {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::function<void()>> continuations;
    };

public:
    SharedTask() = default;
    explicit SharedTask(QCoro::Task<T> task)
        : m_state(std::make_shared<State>())
    {
        drive(std::move(task), m_state);
    }

    // A task that is already finished with `value` (or, for void, just finished).
    template<typename U = T>
        requires(!std::is_void_v<U>)
    static SharedTask ready(U value)
    {
        SharedTask t;
        t.m_state = std::make_shared<State>();
        t.m_state->value.emplace(std::move(value));
        t.m_state->done = true;
        return t;
    }

    static SharedTask failed(std::exception_ptr error)
    {
        SharedTask t;
        t.m_state = std::make_shared<State>();
        t.m_state->error = std::move(error);
        t.m_state->done = true;
        return t;
    }

    bool isValid() const { return static_cast<bool>(m_state); }
    bool isDone() const { return m_state && m_state->done; }
    bool hasError() const { return isDone() && m_state->error; }

    // The result of a finished task; rethrows its exception.
    decltype(auto) get() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return static_cast<const T &>(*m_state->value);
    }

    // Runs `callback` when the work ends (at once when it already has).
    void whenDone(std::function<void()> callback) const
    {
        if (m_state->done)
            callback();
        else
            m_state->continuations.push_back(std::move(callback));
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> h) const
            {
                state->continuations.push_back([h] { h.resume(); });
            }
            T await_resume() const
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        return Awaiter{m_state};
    }

    // An ordinary task that awaits this one; handy where a QCoro::Task is wanted.
    QCoro::Task<T> result() const { return awaitShared(*this); }

    bool operator==(const SharedTask &other) const { return m_state == other.m_state; }

private:
    friend class SharedTaskSource<T>;

    static QCoro::Task<T> awaitShared(SharedTask task) { co_return co_await task; }

    static void finish(const std::shared_ptr<State> &state)
    {
        state->done = true;
        auto continuations = std::move(state->continuations);
        state->continuations.clear();
        for (auto &c : continuations)
            c();
    }

    static QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->value.emplace();
            } else {
                state->value.emplace(co_await task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        finish(state);
    }

    std::shared_ptr<State> m_state;
};

// What the awaiters of a SharedTaskSource get when every copy of the source
// is gone before it finished: nobody is left who could finish it.
class SharedTaskAbandoned : public std::logic_error
{
public:
    SharedTaskAbandoned()
        : std::logic_error("the work awaited was dropped unfinished")
    {}
};

// A SharedTask that no coroutine runs: the holder of the source finishes it,
// once. Copies of a source share it. When the last copy goes while the task is
// unfinished, its awaiters end with SharedTaskAbandoned rather than staying
// suspended for ever (a coroutine frame nobody resumes is never freed).
template<typename T = void>
class SharedTaskSource
{
public:
    SharedTaskSource()
        : m_keeper(std::make_shared<Keeper>())
    {}

    const SharedTask<T> &task() const { return m_keeper->task; }
    bool isDone() const { return m_keeper->task.isDone(); }

    // Each finishes the task and runs its awaiters, unless it is already finished.
    template<typename U = T>
        requires(!std::is_void_v<U>)
    void setValue(U value)
    {
        if (isDone())
            return;
        state()->value.emplace(std::move(value));
        SharedTask<T>::finish(state());
    }
    template<typename U = T>
        requires(std::is_void_v<U>)
    void setDone()
    {
        if (isDone())
            return;
        state()->value.emplace();
        SharedTask<T>::finish(state());
    }
    void setError(std::exception_ptr error)
    {
        if (isDone())
            return;
        state()->error = std::move(error);
        SharedTask<T>::finish(state());
    }

private:
    struct Keeper
    {
        SharedTask<T> task;

        Keeper() { task.m_state = std::make_shared<typename SharedTask<T>::State>(); }
        Keeper(const Keeper &) = delete;
        Keeper &operator=(const Keeper &) = delete;
        ~Keeper()
        {
            if (task.isDone())
                return;
            task.m_state->error = std::make_exception_ptr(SharedTaskAbandoned());
            SharedTask<T>::finish(task.m_state);
        }
    };

    const std::shared_ptr<typename SharedTask<T>::State> &state() const
    {
        return m_keeper->task.m_state;
    }

    std::shared_ptr<Keeper> m_keeper;
};

// Single flight: while a run is in progress, start() joins it instead of
// starting another; once it ends, the next start() runs the work again.
template<typename T = void>
class SingleFlight
{
public:
    template<typename Start>
    SharedTask<T> start(Start &&startWork)
    {
        if (m_current.isValid() && !m_current.isDone())
            return m_current;
        m_current = SharedTask<T>(std::forward<Start>(startWork)());
        return m_current;
    }

    bool isRunning() const { return m_current.isValid() && !m_current.isDone(); }
    SharedTask<T> current() const { return m_current; }

private:
    SharedTask<T> m_current;
};

} // namespace orvat
