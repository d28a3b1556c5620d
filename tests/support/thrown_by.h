#pragma once

#include "run_task.h"

#include <optional>

namespace orvat::test {

// Runs `task` to its end and returns the exception of type E it failed with;
// nothing when it succeeded. Exceptions of other types pass through.
template <typename E, typename T>
std::optional<E> thrownBy(QCoro::Task<T> task,
                          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    try {
        runTask(std::move(task), limit);
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace orvat::test
