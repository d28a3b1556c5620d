/*
 * Limits how many asynchronous loads run at once and parks the rest in order. load() hands a
 * request to the shared Core and returns a task that waits on it; drain() starts requests while
 * slots are free, runOne() awaits the caller's function, and finished() frees the slot and drains
 * again. Running loads share ownership of Core, so it can outlive the queue object. Nothing here
 * locks, so calls, cancellations and resumptions have to happen on one thread.
 */
#pragma once

#include "framework/async/cancellation_token.h"
#include "framework/async/spawn.h"

#include <QString>
#include <algorithm>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// Runs preview requests first in, first out, at most `maxInFlight` at a time
// and (when set) at most `maxWaiting` queued. A request whose token is
// cancelled before it runs ends with nothing and never reaches the network;
// any failure of a run ends with nothing too. Destroying the queue ends every
// waiting request with nothing and cancels the running ones.
template <typename T> class PreviewRequestQueue
{
public:
    using Run = std::function<QCoro::Task<std::optional<T>>(QString key, CancellationToken token)>;

    struct Limits
    {
        int maxInFlight = 3;
        std::optional<int> maxWaiting;
    };

    PreviewRequestQueue(Run run, Limits limits)
        : m_core(std::make_shared<Core>(std::move(run), limits))
    {}
    ~PreviewRequestQueue() { m_core->shutDown(); }
    PreviewRequestQueue(const PreviewRequestQueue &) = delete;
    PreviewRequestQueue &operator=(const PreviewRequestQueue &) = delete;

    // Not a coroutine itself: the request takes its place in the queue during this call, before
    // the returned task is awaited.
    QCoro::Task<std::optional<T>> load(QString key, CancellationToken token)
    {
        return awaitRequest(m_core->enqueue(std::move(key), std::move(token)));
    }

    int inFlight() const { return m_core->inFlight; }
    int waiting() const { return int(m_core->queue.size()); }

private:
    struct Request
    {
        QString key;
        CancellationToken token;
        // Negative while no callback is registered; complete() removes the callback once and
        // resets this.
        int cancelCallback = -1;
        bool done = false;
        std::optional<T> result;
        std::coroutine_handle<> waiter;
    };
    using RequestPtr = std::shared_ptr<Request>;

    struct Core : std::enable_shared_from_this<Core>
    {
        Core(Run r, Limits l)
            : run(std::move(r))
            , limits(l)
        {}

        Run run;
        Limits limits;
        std::deque<RequestPtr> queue;
        int inFlight = 0;
        bool draining = false;
        bool drainAgain = false;
        bool shutdown = false;
        // Kept so that shutDown() can reach the tokens of loads already started.
        std::vector<RequestPtr> running;

        RequestPtr enqueue(QString key, CancellationToken token)
        {
            auto request = std::make_shared<Request>();
            request->key = std::move(key);
            request->token = std::move(token);
            // A refused request is returned already done, so its awaiter never suspends. Only
            // queued requests count here: with maxWaiting 32 and 32 queued, the next one is
            // refused however many are running.
            if (shutdown || request->token.isCancelled() ||
                (limits.maxWaiting && int(queue.size()) >= *limits.maxWaiting)) {
                request->done = true;
                return request;
            }
            queue.push_back(request);
            // Weak, because the request holds the token and the token holds this callback; strong
            // pointers would keep them alive through each other.
            std::weak_ptr<Core> weakCore = this->weak_from_this();
            std::weak_ptr<Request> weakRequest = request;
            request->cancelCallback = request->token.onCancel([weakCore, weakRequest](auto) {
                const auto core = weakCore.lock();
                const auto r = weakRequest.lock();
                if (core && r)
                    core->cancelledWhileWaiting(r);
            });
            drain();
            return request;
        }

        void cancelledWhileWaiting(const RequestPtr &request)
        {
            const auto it = std::find(queue.begin(), queue.end(), request);
            if (it == queue.end())
                return; // running or finished: the run itself ends it
            // Removed before completing, since complete() may resume a coroutine that calls back
            // into this queue.
            queue.erase(it);
            complete(request, std::nullopt);
        }

        void complete(const RequestPtr &request, std::optional<T> result)
        {
            if (request->done)
                return;
            request->done = true;
            request->result = std::move(result);
            if (request->cancelCallback >= 0)
                request->token.removeCallback(std::exchange(request->cancelCallback, -1));
            // The waiter runs inside this call and may load again, so `done`, the result and the
            // callback are settled first. The exchange ensures it is resumed only once.
            if (auto waiter = std::exchange(request->waiter, {}))
                waiter.resume();
        }

        void drain()
        {
            // A load can finish before spawn() returns, and finished() then calls drain() again.
            // The nested call only leaves a mark, and the outer loop goes round once more instead
            // of recursing.
            if (draining) {
                drainAgain = true;
                return;
            }
            draining = true;
            do {
                drainAgain = false;
                while (!shutdown && inFlight < limits.maxInFlight && !queue.empty()) {
                    RequestPtr next = queue.front();
                    queue.pop_front();
                    if (next->token.isCancelled()) {
                        complete(next, std::nullopt);
                        continue;
                    }
                    // Counted before the start, because a load that ends at once already
                    // decrements it in finished(). With a limit of 3 and 5 queued, three start and
                    // two wait until a slot is free.
                    ++inFlight;
                    running.push_back(next);
                    spawn(runOne(this->shared_from_this(), next),
                          QStringLiteral("preview_request"));
                }
            } while (drainAgain);
            draining = false;
        }

        void finished(const RequestPtr &request, std::optional<T> result)
        {
            // The slot is freed before the waiter resumes, so a load it makes right away can use
            // it.
            std::erase(running, request);
            --inFlight;
            complete(request, request->token.isCancelled() ? std::nullopt : std::move(result));
            drain();
        }

        void shutDown()
        {
            // Set first, so a waiter resumed below that loads again is refused and drain() starts
            // nothing.
            shutdown = true;
            auto waiting = std::move(queue);
            queue.clear();
            for (const RequestPtr &r : waiting)
                complete(r, std::nullopt);
            // A copy, because cancelling may finish a load at once, which erases it from
            // `running`.
            const auto inRun = running;
            for (const RequestPtr &r : inRun)
                r->token.cancel();
        }

        // Takes both pointers by value, so the coroutine frame keeps them alive across the
        // co_await.
        static QCoro::Task<> runOne(std::shared_ptr<Core> core, RequestPtr request)
        {
            std::optional<T> result;
            try {
                result = co_await core->run(request->key, request->token);
            } catch (...) {
                result.reset();
            }
            core->finished(request, std::move(result));
        }
    };

    struct Awaiter
    {
        RequestPtr request;
        bool await_ready() const noexcept { return request->done; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { request->waiter = h; }
        std::optional<T> await_resume() const { return request->result; }
    };

    static QCoro::Task<std::optional<T>> awaitRequest(RequestPtr request)
    {
        // Named, not a temporary inside the co_await (GCC 12).
        Awaiter awaiter{std::move(request)};
        std::optional<T> result = co_await awaiter;
        co_return result;
    }

    std::shared_ptr<Core> m_core;
};

} // namespace orvat
