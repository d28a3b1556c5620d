#include "im_presence_lane.h"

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
    SharedTask<void> tail;
    std::vector<std::shared_ptr<Cleanup>> pending;
};

namespace {

QCoro::Task<> settled(SharedTask<void> task)
{
    try {
        co_await task;
    } catch (...) {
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
    const SharedTask<void> operationTask(runAfter(d, d->tail, std::move(operation)));
    d->tail = SharedTask<void>(settled(operationTask));
    return operationTask.result();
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
    const auto pending = state->pending;
    for (const auto &cleanup : pending) {
        if (!cleanup->sameScope()) {
            std::erase(state->pending, cleanup);
        } else if (cleanup->connected()) {
            std::erase(state->pending, cleanup);
            try {
                co_await cleanup->unsubscribe();
            } catch (...) {
            }
        }
    }
}

QCoro::Task<> ImPresenceLane::runAfter(std::shared_ptr<State> state, SharedTask<void> previous,
                                       Operation operation)
{
    if (previous.isValid())
        co_await settled(previous);
    co_await state->clock->sleep(Spacing, state->closed);
    co_await drain(state);
    state->closed.throwIfCancelled();
    co_await operation();
}

} // namespace orvat
