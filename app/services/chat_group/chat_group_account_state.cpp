/*
 * Registers four steps for group data with the account state registry: two clear what is stored
 * for one account, two invalidate providers. The clearing functions look up their store through
 * the Ref when they run, not at registration. Summaries take the account id as text and drafts
 * take it as a number, hence two registration methods.
 */
#include "chat_group_account_state.h"

#include "app/api/chat_group/group_summary_cache.h"
#include "app/session/account_state_registry.h"
#include "chat_group_creation_draft_store.h"
#include "chat_group_membership_refresh.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md).
constexpr int kGroupSummaryCacheRank = 300;
constexpr int kMembershipRefreshRank = 2700;
constexpr int kCreationDraftRank = 600;
constexpr int kCreationDraftInvalidationRank = 2100;

QCoro::Task<> clearGroupSummaries(Ref ref, QString accountId)
{
    co_await ref.read(groupSummaryCacheProvider)->clearAccount(accountId);
}

QCoro::Task<> clearCreationDraft(Ref ref, qint64 accountId)
{
    co_await ref.read(chatGroupCreationDraftPersistenceProvider)->clear(accountId);
}

} // namespace

void registerChatGroupAccountState(AccountStateRegistry &registry)
{
    registry.addTextCacheClearing(kGroupSummaryCacheRank, clearGroupSummaries);
    registry.addNumberCacheClearing(kCreationDraftRank, clearCreationDraft);
    // Its rank, 2100, is higher than the 600 of the stored draft's clearing.
    registry.addInvalidation(kCreationDraftInvalidationRank, chatGroupCreationDraftProvider);
    registry.addInvalidation(kMembershipRefreshRank, chatGroupMembershipRefreshProvider);
}

} // namespace orvat
