#pragma once

#include "app/models/mine/mine_profile.h"
#include "app/models/user/ov_user.h"
#include "app/session/session_state.h"
#include "framework/state/async_value.h"

#include <optional>

namespace orvat {

enum class CreatorAccess {
    allowed, // an active creator: the tool shows
    waiting, // a fresh sign-in whose own profile is still loading
    refused, // the notice
};

// Who reaches the creator tools, from what is at hand and never from the
// network: the own profile when it belongs to the session, else the cached
// current user when that does.
CreatorAccess decideCreatorAccess(const SessionState &session, const std::optional<OVUser> &cached,
                                  const AsyncValue<MineProfile> &profile);

} // namespace orvat
