#include "group_invite_bootstrap.h"

#include "app/managers/ov_current_user_controller.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace orvat {

namespace {

bool isInvitingRole(const QString &role)
{
    return role == QStringLiteral("owner") || role == QStringLiteral("admin") ||
           role == QStringLiteral("member");
}

bool isManagerRole(const QString &role)
{
    return role == QStringLiteral("owner") || role == QStringLiteral("admin");
}

// Until the shared collection lands: the managed groups of the bootstrap's
// page and the pages after it, once each, by group id.
QCoro::Task<QList<ChatGroupSummary>>
collectManagedChatGroups(std::shared_ptr<ChatGroupRepository> repository,
                         ChatGroupCreationBootstrap bootstrap)
{
    QMap<qint64, ChatGroupSummary> byId;
    QSet<QString> seen;
    CursorPage<ChatGroupSummary> page = bootstrap.managedGroups;
    for (;;) {
        for (const ChatGroupSummary &g : page.items) {
            if (g.id > 0 && g.status == QStringLiteral("active") &&
                g.membershipStatus == QStringLiteral("active") && isManagerRole(g.viewerRole))
                byId.insert(g.id, g);
        }
        const QString cursor = page.nextCursor.value_or(QString()).trimmed();
        if (!page.hasMore || cursor.isEmpty() || seen.contains(cursor))
            break;
        seen.insert(cursor);
        ChatGroupMineQuery query;
        query.cursor = cursor;
        query.scope = ChatGroupListScope::managed;
        page = co_await repository->fetchMine(std::move(query));
    }
    co_return byId.values();
}

} // namespace

bool ChatGroupInviteBootstrapData::canInvite() const
{
    return detail.status == QStringLiteral("active") &&
           detail.membershipStatus == QStringLiteral("active") && isInvitingRole(detail.viewerRole);
}

bool ChatGroupInviteBootstrapData::canUseManagedGroupSources() const
{
    return canInvite() && isManagerRole(detail.viewerRole);
}

ChatGroupInviteExclusionScope ChatGroupInviteBootstrapData::exclusionScope() const
{
    return {detail.id, canUseManagedGroupSources()};
}

int ChatGroupInviteBootstrapData::maxSelectionCount() const
{
    const qint64 perCommand = policy.maxInviteesPerCommand.value_or(100);
    const qint64 bySize = qint64(policy.maxMemberCount) - 1;
    const qint64 byRoom = detail.memberLimit - detail.memberCount;
    return int(std::max<qint64>(0, std::min({perCommand, bySize, byRoom})));
}

QCoro::Task<ChatGroupInviteBootstrapData> loadChatGroupInviteBootstrap(Ref ref, ChatGroupKey key)
{
    const qint64 groupId = key.groupId;
    const std::shared_ptr<ChatGroupRepository> repository = ref.read(chatGroupRepositoryProvider);
    const std::optional<OVUser> user = ref.watch(ovCurrentUserProvider);

    ChatGroupInviteBootstrapData data;
    data.detail = co_await repository->fetchDetail(groupId, std::nullopt);
    data.policy = ChatGroupCreationPolicy::defaultPolicy();
    if (!data.canInvite())
        co_return data;

    const ChatGroupCreationBootstrap creation = co_await repository->fetchCreationBootstrap();
    data.policy = creation.policy;

    bool ok = false;
    const qint64 userId = user ? user->id().trimmed().toLongLong(&ok) : 0;
    if (!ok)
        throw ChatGroupInviteStateError(QStringLiteral("当前用户信息尚未恢复"));
    data.currentUserId = userId;

    if (data.canUseManagedGroupSources()) {
        QList<ChatGroupSummary> managed = co_await collectManagedChatGroups(repository, creation);
        managed.removeIf([groupId](const ChatGroupSummary &g) { return g.id == groupId; });
        data.managedGroups = std::move(managed);
    }
    co_return data;
}

} // namespace orvat
