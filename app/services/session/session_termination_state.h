#pragma once

#include "session_termination_result.h"

#include <optional>

namespace orvat {

// The sign-out coordinator's state: whether one runs, and the result of the
// last one until the login page has shown it.
struct SessionTerminationState
{
    bool inProgress = false;
    std::optional<SessionTerminationResult> lastResult;

    friend bool operator==(const SessionTerminationState &,
                           const SessionTerminationState &) = default;
};

} // namespace orvat
