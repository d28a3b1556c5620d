#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <variant>

namespace orvat {

// The one thread all SQLite and file work of the chat cache runs on, in the
// order it was handed over. Callers on the UI thread await the result; the UI
// thread itself never touches the database.
class ChatCacheWorker
{
public:
    ChatCacheWorker();
    // Waits for the work already handed over.
    ~ChatCacheWorker();
    ChatCacheWorker(const ChatCacheWorker &) = delete;
    ChatCacheWorker &operator=(const ChatCacheWorker &) = delete;

    // Runs `work` on the worker thread and resumes the caller with its result
    // or its exception. `work` must not capture anything the UI thread changes.
    template <typename Work> auto run(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
    {
        using R = std::invoke_result_t<Work &>;
        QFuture<Outcome<R>> pending =
            QtConcurrent::run(&m_pool, Outcome<R>::template of<Work>, std::move(work));
        Outcome<R> outcome = co_await pending;
        co_return outcome.take();
    }

    // Hands `work` over without waiting for it (clean-up on destruction).
    template <typename Work> void post(Work work)
    {
        m_pool.start([work = std::move(work)]() mutable {
            try {
                work();
            } catch (...) {
                // Clean-up on the way out has no caller left to hear of its failure.
            }
        });
    }

    // True on the worker thread.
    bool isWorkerThread() const;

private:
    // A result or an exception, carried back across the thread boundary.
    template <typename R> struct Outcome
    {
        using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
        std::optional<Stored> value;
        std::exception_ptr error;

        template <typename Work> static Outcome of(Work work)
        {
            Outcome outcome;
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    outcome.value.emplace();
                } else {
                    outcome.value.emplace(work());
                }
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        }

        R take()
        {
            if (error)
                std::rethrow_exception(error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*value);
        }
    };

    QThreadPool m_pool;
};

} // namespace orvat
