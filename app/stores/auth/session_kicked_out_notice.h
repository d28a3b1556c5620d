#pragma once

#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// Set by the IM connection when the service reports that the account signed
// in on another device: the session generation current at that moment. The
// notice shows for that generation only, so signing in again withdraws it.
// Cleared once the notice was dismissed; never stored.
inline const StateProvider<std::optional<qint64>> sessionKickedOutNoticeProvider{std::nullopt};

} // namespace orvat
