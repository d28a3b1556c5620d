/*
 * Timers wait in a map ordered by due time, then sequence; advance() takes them out one by one and
 * steps both clocks to each due time before its callback runs.
 */
#include "virtual_clock.h"

namespace orvat {

VirtualClock::VirtualClock(qint64 startEpochMicros)
    : m_wallMicros(startEpochMicros)
{}

TimerHandle VirtualClock::singleShot(std::chrono::milliseconds delay,
                                     std::function<void()> callback)
{
    const auto key = std::make_pair(m_monotonic + std::max(delay, std::chrono::milliseconds(0)),
                                    m_sequence++);
    TimerHandle handle([this, key] { m_timers.erase(key); });
    m_timers.emplace(key, Entry{std::move(callback), handle});
    return handle;
}

void VirtualClock::advance(std::chrono::milliseconds by)
{
    const auto target = m_monotonic + by;
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        // Taken out of the map first, so the callback can add or cancel timers without disturbing
        // this one.
        auto node = m_timers.extract(m_timers.begin());
        const auto step = node.key().first - m_monotonic;
        m_wallMicros += std::chrono::duration_cast<std::chrono::microseconds>(step).count();
        m_monotonic = node.key().first;
        node.mapped().handle.markDone();
        // With advance(100), a timer due at 30 that schedules another 50 ms later fires that one
        // at 80.
        node.mapped().callback();
    }
    m_wallMicros += std::chrono::duration_cast<std::chrono::microseconds>(target - m_monotonic).count();
    m_monotonic = target;
}

} // namespace orvat
