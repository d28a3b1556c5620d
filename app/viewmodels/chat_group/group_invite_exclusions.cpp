/*
 * Collects the users who must not be invited by running two paged scans that write to one shared
 * state. A refresh raises the generation, resets the state and starts both scans; once both have
 * ended, runRefresh clears the syncing flag. After awaiting, the coroutines check lifetime and
 * generation before they touch the controller again, so an outdated refresh falls silent.
 */
#include "group_invite_exclusions.h"

#include "framework/async/spawn.h"

namespace orvat {

namespace {

// An already completed task, so callers can await a skipped or never started refresh like a real
// one.
SharedTask<> finishedTask()
{
    SharedTaskSource<> source;
    source.setDone();
    return source.task();
}

} // namespace

ChatGroupInviteExclusionsState ChatGroupInviteExclusionsState::scanning()
{
    ChatGroupInviteExclusionsState state;
    state.syncing = true;
    return state;
}

ChatGroupInviteExclusionsState ChatGroupInviteExclusionsState::skippedScan()
{
    ChatGroupInviteExclusionsState state;
    state.skipped = true;
    return state;
}

ChatGroupInviteExclusionsController::ChatGroupInviteExclusionsController(
    std::shared_ptr<ChatGroupRepository> repository, ChatGroupInviteExclusionScope scope)
    : StateNotifier(ChatGroupInviteExclusionsState::scanning())
    , m_repository(std::move(repository))
    , m_scope(scope)
{}

QCoro::Task<> ChatGroupInviteExclusionsController::refresh()
{
    // Raised before the branch, so scans of an earlier refresh lose their right to publish even
    // when this one scans nothing. They are not cancelled; they return at their next check.
    ++m_generation;
    if (!m_scope.scanEnabled) {
        setState(ChatGroupInviteExclusionsState::skippedScan());
        m_latest = finishedTask();
        return m_latest.result();
    }
    // Must come before the scans start: they add to whatever state is set, and a reset afterwards
    // could wipe ids already published.
    setState(ChatGroupInviteExclusionsState::scanning());
    m_latest = SharedTask<>(runRefresh(this, lifetime(), m_generation));
    return m_latest.result();
}

QCoro::Task<> ChatGroupInviteExclusionsController::latestRefresh() const
{
    return (m_latest.isValid() ? m_latest : finishedTask()).result();
}

bool ChatGroupInviteExclusionsController::isCurrent(
    const ChatGroupInviteExclusionsController *self, const NotifierLifetime &alive,
    quint64 generation)
{
    // The lifetime is tested first, and the short circuit keeps self from being dereferenced once
    // the controller is gone.
    return alive && generation == self->m_generation;
}

QCoro::Task<>
ChatGroupInviteExclusionsController::runRefresh(ChatGroupInviteExclusionsController *self,
                                                NotifierLifetime alive, quint64 generation)
{
    // Both scans are started before either is awaited, which lets their requests overlap.
    const SharedTask<> members(runScan(self, alive, generation, Scan::members));
    const SharedTask<> applications(runScan(self, alive, generation, Scan::applications));
    co_await members;
    co_await applications;
    if (!isCurrent(self, alive, generation))
        co_return;
    ChatGroupInviteExclusionsState next = self->state();
    next.syncing = false;
    self->setState(std::move(next));
}

QCoro::Task<>
ChatGroupInviteExclusionsController::runScan(ChatGroupInviteExclusionsController *self,
                                             NotifierLifetime alive, quint64 generation, Scan scan)
{
    // Copied before the first await, so the loop can go on fetching without reading self, which
    // may be destroyed meanwhile.
    const std::shared_ptr<ChatGroupRepository> repository = self->m_repository;
    const qint64 groupId = self->m_scope.groupId;
    QSet<QString> seenCursors;
    std::optional<QString> cursor;
    bool failed = false;
    try {
        for (;;) {
            QList<qint64> ids;
            bool hasMore = false;
            std::optional<QString> next;
            if (scan == Scan::members) {
                ChatGroupMembersQuery query;
                query.cursor = cursor;
                const CursorPage<ChatGroupMember> page =
                    co_await repository->fetchMembers(groupId, std::move(query));
                for (const ChatGroupMember &m : page.items) {
                    if (m.status == QStringLiteral("active"))
                        ids.append(m.userId);
                }
                hasMore = page.hasMore;
                next = page.nextCursor;
            } else {
                const CursorPage<ChatGroupJoinApplication> page =
                    co_await repository->fetchJoinApplications(groupId, cursor);
                for (const ChatGroupJoinApplication &a : page.items) {
                    if (a.status == QStringLiteral("pending"))
                        ids.append(a.userId);
                }
                hasMore = page.hasMore;
                next = page.nextCursor;
            }
            if (!isCurrent(self, alive, generation))
                co_return;
            // Read after the await, not before it: the other scan may have published in between,
            // and an older copy would overwrite its ids. Nothing suspends between this read and
            // the setState below.
            ChatGroupInviteExclusionsState state = self->state();
            for (qint64 id : ids) {
                if (id > 0)
                    state.excludedUserIds.insert(id);
            }
            self->setState(std::move(state));
            const QString trimmed = next.value_or(QString()).trimmed();
            // The page's ids are already published when this ends the loop. If the service returns
            // the cursors "a", "b", "a", the third page still counts and no fourth is requested.
            if (!hasMore || trimmed.isEmpty() || seenCursors.contains(trimmed))
                break;
            seenCursors.insert(trimmed);
            cursor = trimmed;
        }
    } catch (...) {
        // A failure ends only this scan. It does not reach whoever awaits the refresh, and ids
        // from earlier pages stay excluded.
        failed = true;
    }
    if (!isCurrent(self, alive, generation))
        co_return;
    ChatGroupInviteExclusionsState state = self->state();
    // The other scan may still be running, so only runRefresh turns this off.
    state.syncing = true;
    state.skipped = false;
    if (scan == Scan::members)
        state.membersScanned = !failed;
    else
        state.applicationsScanned = !failed;
    // Accumulated, so a scan that succeeds later cannot erase the other's failure.
    state.partialFailure = state.partialFailure || failed;
    self->setState(std::move(state));
}

std::shared_ptr<ChatGroupInviteExclusionsController>
makeChatGroupInviteExclusions(Ref &ref, const ChatGroupInviteExclusionScope &scope)
{
    auto controller = std::make_shared<ChatGroupInviteExclusionsController>(
        ref.watch(chatGroupRepositoryProvider), scope);
    // The factory does not wait for the scans: watchers get the controller at once and see pages
    // as they arrive.
    spawn(controller->refresh(), QStringLiteral("chat_group.invite_exclusions"));
    return controller;
}

} // namespace orvat
