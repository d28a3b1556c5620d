/*
 * Moves virtual time in steps, from one due timer to the next, and drains posted events before
 * each step and before returning.
 */
#include "virtual_clock_fixture.h"

#include "event_drain.h"

#include <stdexcept>

namespace orvat::test {

void advanceClock(VirtualClock &clock, std::chrono::milliseconds by)
{
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    // With a timer due in 30 ms, advancing by 100 moves 30, drains, then moves 70 and drains
    // again. Steps round up to whole milliseconds, so a timer 1.4 ms away is reached by moving 2.
    const auto target = clock.monotonic() + by;
    for (int steps = 0;; ++steps) {
        if (steps > 1'000'000)
            throw std::runtime_error("advanceClock: timers keep falling due");
        drainUntilIdle();
        // Work drained just now may have set timers that are already due.
        if (const auto due = clock.nextDue(); due && *due <= target)
            clock.advance(ceil<milliseconds>(*due - clock.monotonic()));
        else if (clock.monotonic() < target)
            clock.advance(ceil<milliseconds>(target - clock.monotonic()));
        else
            return;
    }
}

void VirtualClockTest::settle()
{
    drainUntilIdle();
}

} // namespace orvat::test
