#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

namespace orvat::test {

// Runs the event loop until `condition` holds, waking only for events (no
// polling), and gives up after `limit` of real time: for work that waits on
// the network, whose answers come from other threads.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(limit);
    while (!condition()) {
        if (!guard.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace orvat::test
