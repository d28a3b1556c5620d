/*
 * Decodes one service answer twice: the whole object as a page of groups, and its nested policy
 * object as limits.
 */
#include "chat_group_creation_bootstrap.h"

namespace orvat {

ChatGroupCreationBootstrap ChatGroupCreationBootstrap::fromJson(const Json &data)
{
    ChatGroupCreationBootstrap bootstrap;
    bootstrap.managedGroups =
        CursorPage<ChatGroupSummary>::fromJson(data, &ChatGroupSummary::fromJson);
    const auto policy = data.find("creation_policy");
    // A missing policy goes on as a null Json, which the policy decoder turns into the built-in
    // limits.
    bootstrap.policy = ChatGroupCreationPolicy::fromJson(policy == data.end() ? Json() : *policy);
    return bootstrap;
}

} // namespace orvat
