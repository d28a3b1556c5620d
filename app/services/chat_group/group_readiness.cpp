/*
 * Judges whether a group's chat can be entered, waits for that by polling, and gathers the groups
 * the viewer manages. waitUntilReady() checks the id and starts runWait(), which reads the detail,
 * has evaluateChatGroupReadiness() judge it and pauses before the next read while the answer is
 * syncing. Separately, collectManagedChatGroups() follows cursors from the bootstrap page,
 * filtering the groups and merging them by id.
 */
#include "group_readiness.h"

#include "app/core/platform/platform_providers.h"
#include "app/utils/argument_error.h"

#include <QMap>
#include <QSet>

namespace orvat {

// Tests the IM id as well as the state, since the struct can be filled with any pair of them. A
// ready result of runWait() has already passed the same test.
bool ChatGroupReadinessResult::canEnterChat() const
{
    return state == ChatGroupReadinessState::ready && detail.providerGroupId &&
           !detail.providerGroupId->trimmed().isEmpty();
}

ChatGroupReadinessCancelledException::ChatGroupReadinessCancelledException()
    : std::runtime_error("chat group readiness wait cancelled")
{}

void ChatGroupReadinessCancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw ChatGroupReadinessCancelledException();
}

// The order decides: an enterable group with an IM id is ready even if a sync status says failed.
// An enterable one with a blank id falls through and is syncing as long as the group is active and
// neither sync failed.
ChatGroupReadinessState evaluateChatGroupReadiness(const ChatGroupDetail &detail)
{
    const bool hasImGroup = detail.providerGroupId && !detail.providerGroupId->trimmed().isEmpty();
    if (detail.canEnterChat && hasImGroup)
        return ChatGroupReadinessState::ready;
    if (!detail.isActive())
        return ChatGroupReadinessState::failed;
    const QString failed = QStringLiteral("failed");
    if (detail.syncStatus == failed || detail.providerSyncStatus == failed)
        return ChatGroupReadinessState::failed;
    return ChatGroupReadinessState::syncing;
}

NetworkChatGroupReadinessService::NetworkChatGroupReadinessService(
    std::shared_ptr<ChatGroupRepository> repository, std::shared_ptr<Clock> clock, Delay delay)
    : m_repository(std::move(repository))
    , m_delay(std::move(delay))
{
    // The closure owns the clock, so the default delay works for as long as a copy of it exists.
    if (!m_delay) {
        m_delay = [clock = std::move(clock)](std::chrono::milliseconds by,
                                             CancellationToken token) {
            return clock->sleep(by, std::move(token));
        };
    }
}

QCoro::Task<ChatGroupReadinessResult>
NetworkChatGroupReadinessService::waitUntilReady(qint64 chatGroupId,
                                                 ChatGroupReadinessCancellationToken token)
{
    // This method is not a coroutine itself, so a bad id throws at the call and not when the task
    // is awaited.
    if (chatGroupId <= 0) {
        throw ArgumentError(QString::number(chatGroupId), QStringLiteral("chatGroupId"),
                            QStringLiteral("必须为正整数"));
    }
    // Repository and delay are copied into a static coroutine, so a running wait does not need the
    // service to stay alive.
    return runWait(m_repository, m_delay, chatGroupId, std::move(token));
}

QCoro::Task<ChatGroupReadinessResult>
NetworkChatGroupReadinessService::runWait(std::shared_ptr<ChatGroupRepository> repository,
                                          Delay delay, qint64 chatGroupId,
                                          ChatGroupReadinessCancellationToken token)
{
    token.throwIfCancelled();
    ChatGroupDetail last;
    // The first read comes at once and a pause precedes each later one: 30 attempts have 29 pauses
    // of 2000 ms, about 58 seconds plus the time of the reads.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (attempt > 0) {
            bool cancelled = false;
            try {
                co_await delay(kAttemptInterval, token.token());
            } catch (const CancelledException &) {
                cancelled = true;
            }
            if (cancelled)
                throw ChatGroupReadinessCancelledException();
            token.throwIfCancelled();
        }
        last = co_await repository->fetchDetail(chatGroupId, std::nullopt);
        token.throwIfCancelled();
        const ChatGroupReadinessState state = evaluateChatGroupReadiness(last);
        if (state != ChatGroupReadinessState::syncing)
            co_return ChatGroupReadinessResult{state, last};
    }
    // Reached only when every read said syncing; the detail of the final one goes along.
    co_return ChatGroupReadinessResult{ChatGroupReadinessState::timedOut, last};
}

std::shared_ptr<ChatGroupReadinessService> makeChatGroupReadinessService(Ref &ref)
{
    return std::make_shared<NetworkChatGroupReadinessService>(
        ref.watch(chatGroupRepositoryProvider), ref.watch(clockProvider));
}

bool isManagedActiveChatGroup(const ChatGroupSummary &summary)
{
    const QString active = QStringLiteral("active");
    return summary.status == active && summary.membershipStatus == active &&
           (summary.viewerRole == QStringLiteral("owner") ||
            summary.viewerRole == QStringLiteral("admin"));
}

QCoro::Task<QList<ChatGroupSummary>>
collectManagedChatGroups(std::shared_ptr<ChatGroupRepository> repository,
                         ChatGroupCreationBootstrap bootstrap)
{
    QMap<qint64, ChatGroupSummary> byId;
    QSet<QString> followed;
    CursorPage<ChatGroupSummary> page = std::move(bootstrap.managedGroups);
    while (true) {
        for (const ChatGroupSummary &summary : std::as_const(page.items)) {
            // Pages requested with the managed scope pass this check too, so an inactive group is
            // left out whatever the list holds.
            if (summary.id > 0 && isManagedActiveChatGroup(summary))
                byId.insert(summary.id, summary);
        }
        const QString cursor = page.nextCursor.value_or(QString()).trimmed();
        // The page's groups are merged before this test, so the closing page counts too. With
        // cursors c1, c2, c1 the third page is kept and the walk ends there.
        if (!page.hasMore || cursor.isEmpty() || followed.contains(cursor))
            break;
        followed.insert(cursor);
        ChatGroupMineQuery query;
        query.cursor = cursor;
        query.scope = ChatGroupListScope::managed;
        // A failed request ends the whole collection with its exception; no partial list is
        // returned.
        page = co_await repository->fetchMine(std::move(query));
    }
    // QMap iterates by key: ascending ids.
    co_return byId.values();
}

} // namespace orvat
