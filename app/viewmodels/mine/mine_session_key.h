#pragma once

#include "app/session/session_state.h"
#include "framework/state/provider.h"

namespace orvat {

// Whose mine tab it is: the session identity (generation and trimmed user id).
using MineSessionKey = SessionIdentity;

MineSessionKey mineSessionKeyOf(Ref &ref);
inline const Provider<MineSessionKey> mineSessionKeyProvider(mineSessionKeyOf);

} // namespace orvat
