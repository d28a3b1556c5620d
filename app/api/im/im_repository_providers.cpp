/*
 * Builds the network-backed repositories behind the IM providers. Each factory takes the client
 * from networkClientProvider through `ref` and hands it to the new repository, which holds that
 * same client for as long as it lives; another client therefore means another repository. The
 * result is returned as its interface, so users of the providers do not depend on the network
 * classes.
 */
#include "im_repository_providers.h"

#include "app/api/client/network_client_provider.h"
#include "network_c2c_conversation_guard_repository.h"
#include "network_c2c_send_authorization_repository.h"
#include "network_conversation_preference_repository.h"
#include "network_group_send_authorization_repository.h"

namespace orvat {

std::shared_ptr<C2cSendAuthorizationRepository> makeC2cSendAuthorizationRepository(Ref &ref)
{
    return std::make_shared<NetworkC2cSendAuthorizationRepository>(
        ref.watch(networkClientProvider));
}

std::shared_ptr<GroupSendAuthorizationRepository> makeGroupSendAuthorizationRepository(Ref &ref)
{
    return std::make_shared<NetworkGroupSendAuthorizationRepository>(
        ref.watch(networkClientProvider));
}

std::shared_ptr<ConversationPreferenceRepository> makeConversationPreferenceRepository(Ref &ref)
{
    return std::make_shared<NetworkConversationPreferenceRepository>(
        ref.watch(networkClientProvider));
}

std::shared_ptr<C2cConversationGuardRepository> makeC2cConversationGuardRepository(Ref &ref)
{
    return std::make_shared<NetworkC2cConversationGuardRepository>(
        ref.watch(networkClientProvider));
}

} // namespace orvat
