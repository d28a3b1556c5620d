#pragma once

// Waiting on a virtual clock while real loopback traffic flows.

#include "framework/async/virtual_clock.h"

#include <functional>

namespace orvat::test {

// Lets loopback traffic flow while `clock` moves on in small steps, until
// `done` holds; false when it does not within a generous real limit. While
// `trafficInFlight` says a request is on its way, time stands still: however
// slow a loaded machine makes the round trip, it costs the client none of its
// time-outs.
bool runLoopbackUntil(VirtualClock &clock, const std::function<bool()> &done,
                      const std::function<bool()> &trafficInFlight = {});

} // namespace orvat::test
