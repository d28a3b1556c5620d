/*
 * Raises the notices' refresh counter before it awaits the membership refresh, so the counter has
 * moved even when that refresh fails.
 */
#include "governance_follow_up.h"

#include "app/api/chat_group/group_governance_repository.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"

namespace orvat {

QCoro::Task<> followUpGovernanceChange(Ref ref, ChatGroupDetail detail)
{
    auto &notices = ref.read(groupManagementNoticeRefreshProvider.notifier());
    notices.setState(notices.state() + 1);
    co_await ref.read(chatGroupMembershipRefreshProvider.notifier())
        .refreshAfterGovernanceChange(std::move(detail));
}

} // namespace orvat
