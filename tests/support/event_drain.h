#pragma once

namespace orvat::test {

// Processes posted events, and the events they post in turn, until a round
// delivers none. Unlike drainEvents() it follows chains of any depth (a serial
// queue of plug-in calls, each answered on a later turn). Throws when events
// keep coming after `maxRounds` rounds.
void drainUntilIdle(int maxRounds = 10000);

} // namespace orvat::test
