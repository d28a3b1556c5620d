#pragma once

#include "app/api/community/community_moderation_enabled.h"
#include "app/models/community/community_moderation_capabilities.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// GET /me/moderation-capabilities read strictly: `enabled` and `can_hide`
// must both be JSON booleans, else FormatException "Invalid moderation
// capabilities". For the screens that act on the answer (a hold confirms it
// twice). Re-read per session identity; dropped when unwatched.
QCoro::Task<CommunityModerationCapabilities> readCommunityModerationCapabilities(Ref ref);
inline const FutureProvider<CommunityModerationCapabilities>
    communityModerationCapabilitiesProvider(readCommunityModerationCapabilities, AutoDispose);

// `can_hide` read leniently: anything but true is false.
QCoro::Task<bool> readCommunityModerationCanHide(Ref ref);
inline const FutureProvider<bool> communityModerationCanHideProvider(readCommunityModerationCanHide,
                                                                     AutoDispose);

} // namespace orvat
