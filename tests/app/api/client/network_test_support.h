#pragma once

// Small helpers shared by the REST client tests.

#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvat::test {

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
