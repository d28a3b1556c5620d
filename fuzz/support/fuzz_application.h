#pragma once

// Harnesses whose code wants a Qt application object (timers, sockets,
// QObject trees) make one the first time they run; libFuzzer's own main and
// the replay program have none.

namespace orvat::fuzz {

void ensureApplication();

} // namespace orvat::fuzz
