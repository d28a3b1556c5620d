/*
 * Alternates short real event loops of about 2 ms with 50 ms steps of the virtual clock, checking
 * the condition before each round and giving up after 20 real seconds.
 */
#include "loopback_wait.h"

#include "tests/support/virtual_clock_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace orvat::test {

bool runLoopbackUntil(VirtualClock &clock, const std::function<bool()> &done,
                      const std::function<bool()> &trafficInFlight)
{
    using namespace std::chrono_literals;
    QElapsedTimer real;
    real.start();
    while (!done()) {
        if (real.elapsed() > 20000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
        // Without a traffic callback the clock moves every round.
        if (!trafficInFlight || !trafficInFlight())
            advanceClock(clock, 50ms);
    }
    return true;
}

} // namespace orvat::test
