#pragma once

#include "framework/state/provider.h"

#include <functional>
#include <nlohmann/json.hpp>

namespace orvat {

// Reloads what a push or a desktop social event names by its `destination`
// (and `group_id`): always the message centre's counters, then the friend
// request lists, the group invitations and notices, or one group.
using SocialPushRefresh = std::function<void(const nlohmann::json &data)>;

void refreshSocialPushDestination(const Ref &ref, const nlohmann::json &data);

SocialPushRefresh makeSocialPushRefresh(Ref &ref);
inline const Provider<SocialPushRefresh> socialPushRefreshProvider(makeSocialPushRefresh);

} // namespace orvat
