#pragma once

#include "framework/state/provider.h"

#include <chrono>

namespace orvat {

// How long each local clean-up step of a sign-out may take; read as each step
// starts, so overriding it changes them all.
inline const Provider<std::chrono::milliseconds> sessionCleanupWaitProvider([](Ref &) {
    return std::chrono::milliseconds(30'000);
});

} // namespace orvat
