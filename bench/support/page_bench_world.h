#pragma once

#include <functional>

namespace orvat::standin {
class StandinServer;
}

namespace orvat::bench {

// What a page bench runs in: a private home (HOME and the XDG folders in a
// temporary folder, no D-Bus session), an offscreen application in the light
// theme and an in-process stand-in on a free port, seeded large when asked.
// Runs `bench` there and answers its exit code (1 when the world cannot be
// made).
int runInPageBenchWorld(int argc, char **argv, bool seedLarge,
                        const std::function<int(standin::StandinServer &)> &bench);

} // namespace orvat::bench
