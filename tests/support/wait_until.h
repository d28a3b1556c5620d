#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <functional>

namespace orvat::test {

// Runs the event loop until `done` holds, for work whose answers come as
// events (loopback sockets, other threads, other processes). It wakes only for
// events, never on a poll; the real-time limit only guards against a hung
// test. The answer is `done()` once it stops.
inline bool waitUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
    guard.start(limit);
    while (!expired && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // A top-level loop never runs these by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

inline bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    return waitUntil(done, std::chrono::milliseconds(limitMs));
}

} // namespace orvat::test
