#pragma once

#include "app/models/appearance/membership_public_projection.h"
#include "framework/state/provider.h"
#include "membership_refresh_task.h"

#include <memory>

namespace orvat {

using MembershipProjectionTask = MembershipRefreshTask<MembershipPublicProjection>;

// The signed-in user's own projection: one single-flight reader per session,
// disposed when the session changes; its maximum age is the projection's
// lifetime. Null while signed out.
std::shared_ptr<MembershipProjectionTask> makeOwnMembershipProjectionTask(Ref &ref);
inline const Provider<std::shared_ptr<MembershipProjectionTask>>
    ownMembershipProjectionTaskProvider(makeOwnMembershipProjectionTask);

// Any user's projection, read once per validity window while watched and
// again when it ends (another user's at the latest every 60 s). Never an
// error: every failure is the empty projection.
QCoro::Task<MembershipPublicProjection> loadMembershipPublicProjection(Ref ref, qint64 userId);
inline const FutureProviderFamily<MembershipPublicProjection, qint64>
    membershipPublicProjectionProvider(loadMembershipPublicProjection, AutoDispose);

// What a decoration draws for `userId` now, from what is cached (the own task
// or the provider's last value); never a read of its own.
MembershipPublicProjection
resolvedMembershipProjection(const AsyncValue<MembershipPublicProjection> &entry,
                             const std::shared_ptr<MembershipProjectionTask> &ownTask,
                             bool ownUser);

// The longest another user's projection is shown without a fresh read.
inline constexpr std::chrono::seconds membershipProjectionRecheck{60};

} // namespace orvat
