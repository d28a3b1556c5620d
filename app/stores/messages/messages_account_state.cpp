/*
 * Hands the providers that hold message data to the registry, each with a number that gives its
 * place in the sign-out. The calls only register; they read no provider's state.
 */
#include "messages_account_state.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/notification/notification_repository.h"
#include "app/session/account_state_registry.h"
#include "chat_group_overrides.h"
#include "message_center_summary_controller.h"

namespace orvat {

void registerMessagesAccountState(AccountStateRegistry &registry)
{
    // Their places in the sign-out (docs/architecture.md).
    registry.addInvalidation(1300, notificationRepositoryProvider);
    registry.addInvalidation(1600, messageCenterSummaryProvider);
    // Changing a number moves that provider relative to the others, so profiles at 2000 stay ahead
    // of the overrides from 2200 on.
    registry.addInvalidation(2000, chatGroupConversationProfilesProvider);
    registry.addInvalidation(2200, chatGroupTitleOverridesProvider);
    registry.addInvalidation(2300, chatGroupNoticeOverridesProvider);
    registry.addInvalidation(2400, chatGroupAvatarOverridesProvider);
    registry.addInvalidation(2500, chatGroupConversationProfileOverridesProvider);
    registry.addInvalidation(2600, chatGroupMembershipProfileRefreshesProvider);
}

} // namespace orvat
