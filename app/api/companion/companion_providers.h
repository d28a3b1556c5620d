#pragma once

#include "companion_repository.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The repository of the signed-in session: rebuilt when the session identity,
// the signed-in state or the termination barrier changes, which cancels the
// reads of the one before.
std::shared_ptr<CompanionRepository> makeCompanionRepository(Ref &ref);
inline const Provider<std::shared_ptr<CompanionRepository>>
    companionRepositoryProvider(makeCompanionRepository, AutoDispose);

// The companion switches of the signed-in user; all off, without asking the
// service, while signed out or before the profile is complete. Read again each
// time the application returns to the foreground; invalidating it reloads it.
QCoro::Task<CompanionStatus> loadCompanionStatus(Ref ref);
inline const FutureProvider<CompanionStatus> companionStatusProvider(loadCompanionStatus,
                                                                     AutoDispose);

} // namespace orvat
