#pragma once

namespace orvat {

// How a clean-up step of a sign-out ended. `unknown`: it did not end in time
// and may still finish later.
enum class SessionCleanupStatus { confirmed, failed, unknown };

} // namespace orvat
