#pragma once

#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// Set by the IM connection when the service reports that the account signed
// in on another device: the session generation current at that moment. The
// notice shows for that generation only, so signing in again withdraws it.
// Cleared once the notice was dismissed; never stored.
inline const StateProvider<std::optional<qint64>> sessionKickedOutNoticeProvider{std::nullopt};

// Set by the IM connection when it gave up after the account was signed in
// elsewhere again soon after a recovery: the session generation it stopped
// in. The notice of that generation then stays on screen until the user signs
// in again, which clears this.
inline const StateProvider<std::optional<qint64>> sessionKickedOutStopProvider{std::nullopt};

} // namespace orvat
