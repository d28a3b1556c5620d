/*
 * Brings what the app shows of a group up to date after the viewer's membership or the group's
 * management changes. The two refresh calls meet in one path: a generation is taken for the group,
 * its summary is fetched by IM group id, and the result lands in the pending profile refreshes,
 * with a reload of the conversation profiles as the fallback. m_generations decides between
 * overlapping refreshes: a newer change raises the number, and the older refresh finds the
 * mismatch after its wait and stops. The coordinator may be gone by then, so the lifetime is
 * tested before `self` is touched.
 */
#include "chat_group_membership_refresh.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/chat_group/group_summary_cache.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/shell/primary_tab_refresh.h"

namespace orvat {

namespace {

constexpr int kGroupsTab = 2;

// A missing id and a blank one both become an empty string, which runMembershipRefresh() takes as
// no IM group to look up.
QString trimmedImGroupId(const std::optional<QString> &id)
{
    return id.value_or(QString()).trimmed();
}

// Only the summary's id is trimmed here, so `imGroupId` must come in trimmed: a summary holding "
// g1 " matches "g1". The status checks turn down a summary whose group or membership is no longer
// active.
bool isUsable(const ChatGroupSummary &summary, qint64 groupId, const QString &imGroupId)
{
    return summary.id == groupId && summary.status == QLatin1String("active") &&
           summary.membershipStatus == QLatin1String("active") &&
           trimmedImGroupId(summary.providerGroupId) == imGroupId;
}

} // namespace

ChatGroupChangeCounters ChatGroupMembershipRefreshCoordinator::build()
{
    // Watching the identity runs build() again for a new session. Once emptied, the map reads 0
    // for a group, which no refresh carries, since generations start at 1.
    ref().watch(sessionIdentityProvider);
    m_generations.clear();
    return {};
}

bool ChatGroupMembershipRefreshCoordinator::isCurrent(const RefreshScope &scope) const
{
    return !isDisposed() && ref().read(sessionIdentityProvider) == scope.identity &&
           m_generations.value(scope.groupId) == scope.generation;
}

void ChatGroupMembershipRefreshCoordinator::bump(qint64 groupId)
{
    // Works on a copy and hands it over as a whole. A group without a counter reads 0, so its
    // first bump stores 1.
    ChatGroupChangeCounters counters = state();
    counters.insert(groupId, counters.value(groupId) + 1);
    setState(std::move(counters));
}

void ChatGroupMembershipRefreshCoordinator::requestGroupsTab()
{
    ref().read(primaryTabRefreshProvider.notifier()).requestRefresh(kGroupsTab);
}

void ChatGroupMembershipRefreshCoordinator::markGroupChanged(std::optional<qint64> groupId)
{
    if (isDisposed())
        return;
    const qint64 id = groupId && *groupId > 0 ? *groupId : kAllGroups;
    // Raising the number is what abandons a refresh: one holding generation 2 fails isCurrent()
    // once the map says 3. A group without an entry has had no refresh since build(), so none is
    // added for it.
    for (auto it = m_generations.begin(); it != m_generations.end(); ++it) {
        if (id == kAllGroups || it.key() == id)
            ++it.value();
    }
    auto &pending = ref().read(chatGroupMembershipProfileRefreshesProvider.notifier());
    // A snapshot, because remove() in the loop changes the provider's state while the entries are
    // walked.
    const QHash<QString, ChatGroupSummaryRef> entries =
        ref().read(chatGroupMembershipProfileRefreshesProvider);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // A null entry cannot be matched to a group id, so it goes only when all groups are
        // marked.
        if (id == kAllGroups || (it.value() && it.value()->id == id))
            pending.remove(it.key());
    }
    ref().invalidate(chatGroupConversationProfilesProvider);
    bump(id);
    requestGroupsTab();
}

QCoro::Task<>
ChatGroupMembershipRefreshCoordinator::refreshAfterMembershipChange(ChatGroupDetail group)
{
    // The detail moves into a static coroutine that holds it by value, and lifetime() goes along
    // to tell after a wait whether `self` may still be used.
    return runMembershipRefresh(this, lifetime(), std::move(group));
}

QCoro::Task<>
ChatGroupMembershipRefreshCoordinator::refreshAfterGovernanceChange(ChatGroupDetail group)
{
    return runGovernanceRefresh(this, lifetime(), std::move(group));
}

QCoro::Task<> ChatGroupMembershipRefreshCoordinator::runMembershipRefresh(
    ChatGroupMembershipRefreshCoordinator *self, NotifierLifetime alive, ChatGroupDetail group)
{
    if (!alive)
        co_return;
    RefreshScope scope;
    scope.imGroupId = trimmedImGroupId(group.providerGroupId);
    ChatGroupSummaryRef remembered;
    if (!scope.imGroupId.isEmpty()) {
        // The old entry leaves the pending refreshes now, so it does not outlive a fetch that
        // finds the group no longer usable. The pointer kept here preserves its avatar members for
        // later.
        remembered =
            self->ref().read(chatGroupMembershipProfileRefreshesProvider).value(scope.imGroupId);
        if (remembered)
            self->ref()
                .read(chatGroupMembershipProfileRefreshesProvider.notifier())
                .remove(scope.imGroupId, remembered);
    }
    self->requestGroupsTab();
    // Counters and generations need a positive id, as 0 stands for all groups.
    if (group.id <= 0)
        co_return;
    scope.identity = self->ref().read(sessionIdentityProvider);
    scope.groupId = group.id;
    // With two overlapping refreshes of a group at generation 4, the first holds 5 and the second
    // 6, so the first stops after its wait. This works because the number is taken before the
    // first co_await.
    scope.generation = self->m_generations.value(group.id) + 1;
    self->m_generations.insert(group.id, scope.generation);
    self->bump(group.id);
    if (scope.imGroupId.isEmpty())
        co_return;

    const std::shared_ptr<ChatGroupRepository> repository =
        self->ref().read(chatGroupRepositoryProvider);
    ChatGroupMineQuery query;
    query.limit = 1;
    query.providerGroupId = scope.imGroupId;
    std::optional<CursorPage<ChatGroupSummary>> page;
    try {
        page = co_await repository->fetchMine(query);
    } catch (...) {
        // Reloading every profile below stands in for the one that failed.
    }
    if (!alive || !self->isCurrent(scope))
        co_return;
    // Anything but exactly one matching active group, a failed fetch included, leaves only the
    // full reload.
    const bool usable = page && page->items.size() == 1 &&
                        isUsable(page->items.first(), scope.groupId, scope.imGroupId);
    if (usable) {
        ChatGroupSummary fresh = page->items.first();
        auto &pending = self->ref().read(chatGroupMembershipProfileRefreshesProvider.notifier());
        // A summary with its own avatar members is complete and ends the refresh here; one without
        // them is cached with the remembered ones and still goes on to reloadProfiles().
        if (!fresh.avatarMembers.isEmpty()) {
            pending.cache(std::make_shared<const ChatGroupSummary>(std::move(fresh)));
            co_return;
        }
        // Keep the faces shown so far until the reload brings the group's own.
        fresh.avatarMembers =
            remembered ? remembered->avatarMembers : QList<ChatGroupAvatarMember>();
        pending.cache(std::make_shared<const ChatGroupSummary>(std::move(fresh)));
    }
    co_await reloadProfiles(self, alive, scope);
}

QCoro::Task<>
ChatGroupMembershipRefreshCoordinator::reloadProfiles(ChatGroupMembershipRefreshCoordinator *self,
                                                      NotifierLifetime alive, RefreshScope scope)
{
    // A copy, so that the awaited refresh does not depend on `self`, which may go away meanwhile.
    const Ref ref = self->ref();
    std::optional<ChatGroupConversationProfiles> profiles;
    try {
        profiles = co_await ref.refresh(chatGroupConversationProfilesProvider);
    } catch (...) {
        // The profiles stay as they were; the next change reloads them.
    }
    if (!profiles || !alive || !self->isCurrent(scope))
        co_return;
    const auto found = profiles->constFind(scope.imGroupId);
    // A group missing from the reload, or not active in it, leaves the pending refreshes as they
    // are.
    if (found == profiles->cend() || !isUsable(*found, scope.groupId, scope.imGroupId))
        co_return;
    self->ref()
        .read(chatGroupMembershipProfileRefreshesProvider.notifier())
        .cache(std::make_shared<const ChatGroupSummary>(*found));
}

QCoro::Task<> ChatGroupMembershipRefreshCoordinator::runGovernanceRefresh(
    ChatGroupMembershipRefreshCoordinator *self, NotifierLifetime alive, ChatGroupDetail group)
{
    if (!alive)
        co_return;
    // Kept for comparison after the cache is cleared, as no generation is taken yet. If another
    // account signs in meanwhile, its pending refreshes must not be cleared below.
    const SessionIdentity identity = self->ref().read(sessionIdentityProvider);
    const QString userId =
        self->ref().read(sessionStoreProvider).userId.value_or(QString()).trimmed();
    if (!userId.isEmpty()) {
        const std::shared_ptr<GroupSummaryCache> cache =
            self->ref().read(groupSummaryCacheProvider);
        try {
            co_await cache->clearAccount(userId);
        } catch (...) {
            // A stale entry expires on its own; the refresh goes on.
        }
    }
    if (!alive || self->ref().read(sessionIdentityProvider) != identity)
        co_return;
    // Emptied before the membership refresh runs, which therefore finds no remembered entry to
    // borrow avatar members from.
    self->ref().read(chatGroupMembershipProfileRefreshesProvider.notifier()).clear();
    self->ref().invalidate(chatGroupConversationProfilesProvider);
    co_await runMembershipRefresh(self, alive, std::move(group));
}

} // namespace orvat
