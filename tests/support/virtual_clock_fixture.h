#pragma once

#include "framework/async/virtual_clock.h"

#include <chrono>
#include <gtest/gtest.h>

namespace orvat::test {

// Moves `clock` forward by `by`, stopping at every timer on the way and
// draining posted events after each, so work resumed through the event loop
// (plug-in answers, queued signals) runs, and schedules its own timers, at the
// virtual time it would have.
void advanceClock(VirtualClock &clock, std::chrono::milliseconds by);

// A test with a virtual clock. Inject `clock` wherever a Clock is taken.
class VirtualClockTest : public ::testing::Test
{
protected:
    void advance(std::chrono::milliseconds by) { advanceClock(clock, by); }
    // Lets posted work run without moving time.
    void settle();

    VirtualClock clock;
};

} // namespace orvat::test
