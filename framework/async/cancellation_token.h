#pragma once

#include "async_errors.h"

#include <functional>
#include <memory>

namespace orvat {

// A shared flag that asks work to stop. Copies share one state; the first
// cancel or time-out wins and its reason sticks. Callbacks run synchronously
// in the call that cancels.
class CancellationToken
{
public:
    using Callback = std::function<void(CancellationReason)>;

    CancellationToken();

    void cancel();
    void timeOut();

    bool isCancelled() const;
    CancellationReason reason() const;
    void throwIfCancelled() const;

    // Runs at once when already cancelled. Returns an id for removeCallback.
    int onCancel(Callback callback) const;
    void removeCallback(int id) const;

    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    struct State;
    void trigger(CancellationReason reason);
    std::shared_ptr<State> m_state;
};

} // namespace orvat
