/*
 * Gathers what creating a group needs: the creation bootstrap comes first, since it supplies the
 * policy and is then passed on to collect the managed groups.
 */
#include "create_chat_group_bootstrap.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/chat_group/group_readiness.h"

namespace orvat {

QCoro::Task<CreateChatGroupBootstrapData> loadCreateChatGroupBootstrap(Ref ref)
{
    const auto repository = ref.watch(chatGroupRepositoryProvider);
    const ChatGroupCreationBootstrap bootstrap = co_await repository->fetchCreationBootstrap();
    CreateChatGroupBootstrapData data;
    data.policy = bootstrap.policy;
    data.managedGroups = co_await collectManagedChatGroups(repository, bootstrap);
    co_return data;
}

bool createChatGroupEligibility(Ref &ref)
{
    // The value is discarded on purpose: watching it recomputes the answer when the current user
    // changes, as the manager is only read. A null manager means not eligible.
    ref.watch(ovCurrentUserProvider);
    const auto users = ref.read(ovUserManagerProvider);
    return users && users->canCreateChatGroup();
}

} // namespace orvat
