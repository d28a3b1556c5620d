#pragma once

#include "framework/state/provider.h"

#include <variant>

namespace orvat {

// On a platform that shows pushes this would tell the client when the app is
// in front; here it keeps the push client alive with the app.
std::monostate keepBusinessPushForeground(Ref &ref);
inline const Provider<std::monostate> businessPushForegroundProvider(keepBusinessPushForeground);

// The push side of the app, started by the root and living as long as it:
// the start-up permission, the lifecycle, the navigation of tapped pushes and
// the business-push foreground, in that order.
std::monostate startTimPush(Ref &ref);
inline const Provider<std::monostate> timPushBootstrapProvider(startTimPush);

} // namespace orvat
