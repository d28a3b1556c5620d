#pragma once

#include "app/models/creator/creator_summary.h"
#include "framework/state/provider.h"

namespace orvat {

// The card of a creator as it is shown: on the signed-in user's own creator
// card, their current nickname and avatar; any other card unchanged.
CreatorSummary creatorDisplayProfile(Ref &ref, const CreatorSummary &summary);
inline const ProviderFamily<CreatorSummary, CreatorSummary>
    creatorDisplayProfileProvider(creatorDisplayProfile, AutoDispose);

} // namespace orvat
