/*
 * Builds the presence stream of one peer, along with the two objects such streams share: a scope
 * with the latest identity and connection state, and the lane that spaces their calls. A build
 * answers a single unknown when a precondition fails. Otherwise it starts a watch whose checks
 * compare the live scope with the identity captured at build time, so work that outlives the build
 * can tell whether it still applies.
 */
#include "im_peer_presence_provider.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app_foreground_state.h"
#include "im_chat_client_provider.h"
#include "im_connection_controller.h"
#include "im_presence_watch.h"

namespace orvat {

std::shared_ptr<ImPresenceScope> makeImPresenceScope(Ref &ref)
{
    auto scope = std::make_shared<ImPresenceScope>();
    // Firing immediately fills in the current identity before the scope is returned; until then
    // the identity is empty and equals no captured one, so the checks would fail.
    ref.listen(
        sessionIdentityProvider,
        [scope](const SessionIdentity *, const SessionIdentity &identity) {
            scope->identity = identity;
        },
        Fire::Immediately);
    ref.listen(
        imConnectionStateProvider,
        [scope](const ImConnectionState *, const ImConnectionState &state) {
            scope->connected = state == ImConnectionState::connected;
        },
        Fire::Immediately);
    // Clean-ups may still hold the scope after this. An empty identity makes their sameScope check
    // fail, so the lane drops them instead of running them.
    ref.onDispose([scope] {
        scope->identity.reset();
        scope->connected = false;
    });
    return scope;
}

std::shared_ptr<ImPresenceLane> makeImPresenceLane(Ref &ref)
{
    auto lane = std::make_shared<ImPresenceLane>(ref.watch(clockProvider));
    ref.onDispose([lane] { lane->close(); });
    return lane;
}

Stream<ImUserPresence> buildImPeerPresence(Ref &ref, const QString &peerImUserId)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const ImConnectionState connection = ref.watch(imConnectionStateProvider);
    const bool foreground = ref.watch(imPresenceForegroundProvider);
    const std::shared_ptr<ImChatClient> client = ref.watch(imChatClientProvider);
    const QString peer = peerImUserId.trimmed();
    if (identity.userId.value_or(QString()).isEmpty() || peer.isEmpty() ||
        connection != ImConnectionState::connected || !foreground)
        return Stream<ImUserPresence>::value(ImUserPresence::unknown);
    try {
        const std::shared_ptr<ImPresenceScope> scope = ref.read(imPresenceScopeProvider);
        // Marks the end of this one stream; the scope cannot, since other streams use it too.
        auto active = std::make_shared<bool>(true);
        std::shared_ptr<ImPresenceTransport> transport = client->openPresenceTransport();
        ImPresenceWatch::Checks checks;
        checks.canContinue = [active, scope, identity] {
            return *active && scope->identity == identity && scope->connected;
        };
        // Leaves `active` out because the unsubscription is handed over on disposal, when that
        // flag is already false.
        checks.sameScope = [scope, identity] { return scope->identity == identity; };
        checks.connected = [scope] { return scope->connected; };
        auto watch = std::make_shared<ImPresenceWatch>(
            std::move(transport), ref.read(imPresenceLaneProvider), peer, std::move(checks),
            ref.read(clockProvider), ref.read(loggerProvider));
        ref.onDispose([active, watch] {
            *active = false;
            watch->dispose();
        });
        return watch->start();
    } catch (...) {
        return Stream<ImUserPresence>::value(ImUserPresence::unknown);
    }
}

} // namespace orvat
