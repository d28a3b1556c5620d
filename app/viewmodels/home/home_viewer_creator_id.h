#pragma once

#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// The signed-in user's own creator id: nothing while signed out, without a
// current user, when that user is not the session's, or when its creator id
// is not a positive integer.
std::optional<qint64> homeViewerCreatorIdOf(Ref &ref);
inline const Provider<std::optional<qint64>> homeViewerCreatorIdProvider(homeViewerCreatorIdOf);

} // namespace orvat
