/*
 * Declares the providers through which the app reaches the IM-side REST repositories, each paired
 * with the factory that builds its value. Only the interfaces appear here; the network classes are
 * named in the source file alone.
 */
#pragma once

#include "c2c_conversation_guard_repository.h"
#include "c2c_send_authorization_repository.h"
#include "conversation_preference_repository.h"
#include "framework/state/provider.h"
#include "group_send_authorization_repository.h"

#include <memory>

namespace orvat {

// The IM-side REST repositories, each built on the current network client.
std::shared_ptr<C2cSendAuthorizationRepository> makeC2cSendAuthorizationRepository(Ref &ref);
// `inline` gives all source files that include this header one and the same provider object;
// without it, a namespace-scope const would be a separate copy in each of them.
inline const Provider<std::shared_ptr<C2cSendAuthorizationRepository>>
    c2cSendAuthorizationRepositoryProvider(makeC2cSendAuthorizationRepository);

std::shared_ptr<GroupSendAuthorizationRepository> makeGroupSendAuthorizationRepository(Ref &ref);
inline const Provider<std::shared_ptr<GroupSendAuthorizationRepository>>
    groupSendAuthorizationRepositoryProvider(makeGroupSendAuthorizationRepository);

std::shared_ptr<ConversationPreferenceRepository> makeConversationPreferenceRepository(Ref &ref);
inline const Provider<std::shared_ptr<ConversationPreferenceRepository>>
    conversationPreferenceRepositoryProvider(makeConversationPreferenceRepository);

std::shared_ptr<C2cConversationGuardRepository> makeC2cConversationGuardRepository(Ref &ref);
inline const Provider<std::shared_ptr<C2cConversationGuardRepository>>
    c2cConversationGuardRepositoryProvider(makeC2cConversationGuardRepository);

} // namespace orvat
