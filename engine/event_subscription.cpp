/*
 * Holds a cancel callback and runs it at most once: on cancel(), on destruction, or when another
 * subscription is moved in.
 */
#include "event_subscription.h"

#include <utility>

namespace orvat {

EventSubscription::EventSubscription(std::function<void()> cancel)
    : m_cancel(std::move(cancel))
{}

EventSubscription::EventSubscription(EventSubscription &&other) noexcept
    : m_cancel(std::exchange(other.m_cancel, {}))
{}

EventSubscription &EventSubscription::operator=(EventSubscription &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_cancel = std::exchange(other.m_cancel, {});
    }
    return *this;
}

EventSubscription::~EventSubscription()
{
    cancel();
}

void EventSubscription::cancel()
{
    // Emptied before the call, so a cancel from within the callback does nothing.
    if (auto c = std::exchange(m_cancel, {}))
        c();
}

} // namespace orvat
