#pragma once

#include "app/api/im/im_session_repository.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The IM session repository of the signed-in account. A new one (and the old
// one disposed, its cache dropped and its work cancelled) for every change of
// user id or session generation; a token rotation keeps it.
std::shared_ptr<ImSessionRepository> makeImSessionRepository(Ref &ref);
inline const Provider<std::shared_ptr<ImSessionRepository>>
    imSessionRepositoryProvider(makeImSessionRepository);

} // namespace orvat
