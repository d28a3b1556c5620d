#pragma once

#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// Set to the session generation current when the account was signed in on
// another device; the notice shows while the session is still that one, and
// absent clears it.
inline const StateProvider<std::optional<qint64>>
    sessionKickedOutNoticeProvider(std::optional<qint64>{});

} // namespace orvat
