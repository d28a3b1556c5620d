/*
 * Passes presence calls through one queue, where an entry sleeps, drains the pending
 * unsubscriptions and then runs its own operation. A released clean-up queues an empty operation,
 * so it gets a try even if no other call follows. Queued entries share ownership of the state and
 * can outlive the lane object.
 */
#include "im_presence_lane.h"

#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/spawn.h"

#include <vector>

namespace orvat {

struct ImPresenceLane::State
{
    struct Cleanup
    {
        Check sameScope;
        Operation unsubscribe;
        Check connected;
    };

    std::shared_ptr<Clock> clock;
    CancellationToken closed;
    SerialQueue queue;
    std::vector<std::shared_ptr<Cleanup>> pending;
};

namespace {

QCoro::Task<> settled(SharedTask<void> task)
{
    try {
        co_await task;
    } catch (...) {
        // The operation's failure went to its own caller; this only waits for its end.
    }
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

ImPresenceLane::ImPresenceLane(std::shared_ptr<Clock> clock)
    : d(std::make_shared<State>())
{
    d->clock = std::move(clock);
}

QCoro::Task<> ImPresenceLane::run(Operation operation)
{
    const std::shared_ptr<State> state = d;
    return d->queue.enqueue([state, operation] { return runSpaced(state, operation); });
}

void ImPresenceLane::release(Check sameScope, Operation unsubscribe, Check connected)
{
    if (d->closed.isCancelled())
        return;
    d->pending.push_back(std::make_shared<State::Cleanup>(
        State::Cleanup{std::move(sameScope), std::move(unsubscribe), std::move(connected)}));
    spawn(settled(SharedTask<void>(run(nothing))), QStringLiteral("im.presence.release"));
}

void ImPresenceLane::close()
{
    d->pending.clear();
    d->closed.cancel();
}

QCoro::Task<> ImPresenceLane::drain(std::shared_ptr<State> state)
{
    // Works on a copy, because release() and close() can change the list while an unsubscribe is
    // awaited. A clean-up of the same session without a connection matches neither branch and
    // stays for a later drain.
    const auto pending = state->pending;
    for (const auto &cleanup : pending) {
        if (!cleanup->sameScope()) {
            std::erase(state->pending, cleanup);
        } else if (cleanup->connected()) {
            // Removed before the call, so a failed unsubscribe is not tried again.
            std::erase(state->pending, cleanup);
            try {
                co_await cleanup->unsubscribe();
            } catch (...) {
                // A failed unsubscribe must not block the next operation in the lane.
            }
        }
    }
}

QCoro::Task<> ImPresenceLane::runSpaced(std::shared_ptr<State> state, Operation operation)
{
    // The sleep is part of the queue entry, so spacing counts from the end of the previous one: if
    // that ends at 1000 ms, this goes on at 1300 ms at the earliest.
    co_await state->clock->sleep(Spacing, state->closed);
    co_await drain(state);
    // The drain may have waited on the network; this keeps the operation from starting if the lane
    // was closed meanwhile.
    state->closed.throwIfCancelled();
    co_await operation();
}

} // namespace orvat
