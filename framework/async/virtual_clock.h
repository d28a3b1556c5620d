#pragma once

#include "clock.h"

#include <map>
#include <optional>

namespace orvat {

// A clock for tests: time stands still until advance() moves it, firing every
// timer that falls due in order, without sleeping.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(qint64 startEpochMicros = 1'767'225'600'000'000); // 2026-01-01T00:00Z

    qint64 epochMicros() const override { return m_wallMicros; }
    std::chrono::nanoseconds monotonic() const override { return m_monotonic; }
    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;

    // Moves both clocks forward, firing due timers (including ones they schedule).
    void advance(std::chrono::milliseconds by);
    // Sets only the wall clock, as a user changing the system time does.
    void setWallMicros(qint64 epochMicros) { m_wallMicros = epochMicros; }

    int pendingTimers() const { return static_cast<int>(m_timers.size()); }
    // The monotonic time at which the earliest timer falls due, if any.
    std::optional<std::chrono::nanoseconds> nextDue() const
    {
        if (m_timers.empty())
            return std::nullopt;
        return m_timers.begin()->first.first;
    }

private:
    struct Entry
    {
        std::function<void()> callback;
        TimerHandle handle;
    };
    // Keyed by (due time, sequence) so equal due times fire in scheduling order.
    std::map<std::pair<std::chrono::nanoseconds, quint64>, Entry> m_timers;
    qint64 m_wallMicros;
    std::chrono::nanoseconds m_monotonic{0};
    quint64 m_sequence = 0;
};

} // namespace orvat
