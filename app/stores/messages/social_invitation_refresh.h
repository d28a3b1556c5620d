#pragma once

#include "app/session/session_store.h"
#include "framework/state/provider.h"

namespace orvat {

// Raised by one when a push or a desktop social event says group invitations
// changed; the invitation lists watch it and reload. Starts at 0 for every
// session identity.
inline const StateProvider<qint64> socialInvitationRefreshProvider([](Ref &ref) {
    ref.watch(sessionIdentityProvider);
    return qint64(0);
});

} // namespace orvat
