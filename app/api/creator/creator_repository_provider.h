#pragma once

#include "creator_repository.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The creator repository of the signed-in session: rebuilt when the session
// identity, the signed-in state or the termination barrier changes, which
// ends the reads of the one before with "登录会话已结束".
std::shared_ptr<CreatorRepository> makeCreatorRepository(Ref &ref);
inline const Provider<std::shared_ptr<CreatorRepository>>
    creatorRepositoryProvider(makeCreatorRepository);

} // namespace orvat
