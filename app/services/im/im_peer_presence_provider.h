#pragma once

#include "app/models/im/im_user_presence.h"
#include "app/session/session_state.h"
#include "framework/state/provider.h"
#include "im_presence_lane.h"

#include <QString>
#include <memory>

namespace orvat {

// What a presence watch was built for still holds: the session identity and
// whether the IM connection is up. One per container.
struct ImPresenceScope
{
    std::optional<SessionIdentity> identity;
    bool connected = false;
};
std::shared_ptr<ImPresenceScope> makeImPresenceScope(Ref &ref);
inline const Provider<std::shared_ptr<ImPresenceScope>>
    imPresenceScopeProvider(makeImPresenceScope);

// The one lane of every presence call of the app.
std::shared_ptr<ImPresenceLane> makeImPresenceLane(Ref &ref);
inline const Provider<std::shared_ptr<ImPresenceLane>> imPresenceLaneProvider(makeImPresenceLane);

// Whether the peer (an IM user id) is online, while a screen listens: unknown
// in the background, without a signed-in user or without a connection.
Stream<ImUserPresence> buildImPeerPresence(Ref &ref, const QString &peerImUserId);
inline const StreamProviderFamily<ImUserPresence, QString>
    imPeerPresenceProvider(buildImPeerPresence, AutoDispose);

} // namespace orvat
