#pragma once

#include "framework/state/provider.h"

namespace orvat {

// Whether the offline display of the main pages is degraded, in which case
// image fallback boxes leave out their broken-image glyph. False until the
// offline status of the main pages feeds it.
inline const StateProvider<bool> offlineImageDegradedProvider(false);

} // namespace orvat
