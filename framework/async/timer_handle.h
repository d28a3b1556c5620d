#pragma once

#include <functional>
#include <memory>

namespace orvat {

// A scheduled callback of a Clock. Copies share one timer; dropping every copy
// does not cancel it (use cancel()).
class TimerHandle
{
public:
    TimerHandle() = default;
    explicit TimerHandle(std::function<void()> cancel);

    void cancel() const;
    bool isActive() const;

    // Called by the clock when the timer fires or is cancelled.
    void markDone() const;

private:
    struct State
    {
        bool active = true;
        std::function<void()> cancel;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orvat
