#pragma once

#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Runs every presence call of the app one after another, 300 ms apart, and
// the unsubscriptions that screens left behind once the connection allows
// them. The lane itself never fails; once closed, what still waits in it ends
// with CancelledException.
class ImPresenceLane
{
public:
    using Operation = std::function<QCoro::Task<>()>;
    using Check = std::function<bool()>;

    static constexpr std::chrono::milliseconds Spacing{300};

    explicit ImPresenceLane(std::shared_ptr<Clock> clock);

    // Starts after the previous operation has ended and a further 300 ms have
    // passed, pending clean-ups first; the caller gets the operation's outcome.
    QCoro::Task<> run(Operation operation);
    // Keeps `unsubscribe` until it may run: dropped once `sameScope` fails
    // (the session changed, nothing to undo), kept while `connected` fails.
    void release(Check sameScope, Operation unsubscribe, Check connected);
    // Ends the lane with its owner: waiting operations and clean-ups are dropped.
    void close();

private:
    struct State;
    static QCoro::Task<> drain(std::shared_ptr<State> state);
    static QCoro::Task<> runSpaced(std::shared_ptr<State> state, Operation operation);

    std::shared_ptr<State> d;
};

} // namespace orvat
