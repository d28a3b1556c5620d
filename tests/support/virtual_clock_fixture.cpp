#include "virtual_clock_fixture.h"

#include "event_drain.h"

#include <stdexcept>

namespace orvat::test {

void advanceClock(VirtualClock &clock, std::chrono::milliseconds by)
{
    using std::chrono::ceil;
    using std::chrono::milliseconds;
    const auto target = clock.monotonic() + by;
    drainUntilIdle();
    for (int steps = 0;; ++steps) {
        if (steps > 1'000'000)
            throw std::runtime_error("advanceClock: timers keep falling due");
        const auto due = clock.nextDue();
        if (!due || *due > target)
            break;
        clock.advance(ceil<milliseconds>(*due - clock.monotonic()));
        drainUntilIdle();
    }
    clock.advance(ceil<milliseconds>(target - clock.monotonic()));
    drainUntilIdle();
}

void VirtualClockTest::settle()
{
    drainUntilIdle();
}

} // namespace orvat::test
