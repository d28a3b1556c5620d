#pragma once

#include <functional>

namespace orvat {

// A live listen on an event channel; cancels itself when destroyed.
class EventSubscription
{
public:
    EventSubscription() = default;
    explicit EventSubscription(std::function<void()> cancel);
    EventSubscription(EventSubscription &&other) noexcept;
    EventSubscription &operator=(EventSubscription &&other) noexcept;
    EventSubscription(const EventSubscription &) = delete;
    EventSubscription &operator=(const EventSubscription &) = delete;
    ~EventSubscription();

    void cancel();
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

} // namespace orvat
