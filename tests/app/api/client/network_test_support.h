#pragma once

// Small helpers shared by the REST client tests.

#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvat::test {

// Runs the event loop until `done` holds, for loopback I/O to happen. The limit
// only guards against a hung test.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The exception `task` fails with; a test failure when it succeeds or fails otherwise.
template <typename E, typename T> E failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const E &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "failed with another error: " << e.what();
        throw;
    }
    ADD_FAILURE() << "the task succeeded";
    throw std::runtime_error("the task succeeded");
}

} // namespace orvat::test
