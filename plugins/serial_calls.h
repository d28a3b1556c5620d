#pragma once

#include <QPointer>
#include <deque>
#include <qcoro/qcorotask.h>

namespace orvat {

// The calls a plug-in has yet to answer. They are answered one at a time, in
// the order they came, so a read always sees the writes sent before it.
template <typename Call> struct SerialCalls
{
    std::deque<Call> pending;
    bool draining = false;
};

// Runs the owner's pending calls through `run`, one after another, unless a
// drain already runs; stops when the owner goes. Push a call, then call this.
template <typename Owner, typename Call>
QCoro::Task<> drainSerially(QPointer<Owner> owner, SerialCalls<Call> Owner::*calls,
                            QCoro::Task<> (*run)(QPointer<Owner>, Call))
{
    // The queue is reached through the owner each time: it may be gone after an await.
    if ((owner.data()->*calls).draining)
        co_return;
    (owner.data()->*calls).draining = true;
    while (owner && !(owner.data()->*calls).pending.empty()) {
        std::deque<Call> &pending = (owner.data()->*calls).pending;
        Call next = std::move(pending.front());
        pending.pop_front();
        co_await run(owner, std::move(next));
    }
    if (owner)
        (owner.data()->*calls).draining = false;
}

} // namespace orvat
