/*
 * Loads the invite page's data in stages, and the role and status checks on the loaded detail
 * decide how far it goes. A viewer who may not invite costs one request, an ordinary member two,
 * and a manager also gets the managed groups collected.
 */
#include "group_invite_bootstrap.h"

#include "app/managers/ov_current_user_controller.h"
#include "app/services/chat_group/group_readiness.h"

#include <algorithm>

namespace orvat {

namespace {

bool isInvitingRole(const QString &role)
{
    // A role outside these three, including an empty one, may not invite.
    return role == QStringLiteral("owner") || role == QStringLiteral("admin") ||
           role == QStringLiteral("member");
}

bool isManagerRole(const QString &role)
{
    return role == QStringLiteral("owner") || role == QStringLiteral("admin");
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
    // The tightest limit wins. With 100 per command, a maximum size of 200 and 195 of 200 places
    // taken, min(100, 199, 5) gives 5. An overfull group makes the room negative, which is raised
    // to 0.
    return int(std::max<qint64>(0, std::min({perCommand, bySize, byRoom})));
}

QCoro::Task<ChatGroupInviteBootstrapData> loadChatGroupInviteBootstrap(Ref ref, ChatGroupKey key)
{
    const qint64 groupId = key.groupId;
    const std::shared_ptr<ChatGroupRepository> repository = ref.read(chatGroupRepositoryProvider);
    // Watched, so a change of user loads the data again.
    const std::optional<OVUser> user = ref.watch(ovCurrentUserProvider);

    ChatGroupInviteBootstrapData data;
    data.detail = co_await repository->fetchDetail(groupId, std::nullopt);
    // Keeps the policy filled in for the early return below.
    data.policy = ChatGroupCreationPolicy::defaultPolicy();
    if (!data.canInvite())
        co_return data;

    const ChatGroupCreationBootstrap creation = co_await repository->fetchCreationBootstrap();
    data.policy = creation.policy;

    bool ok = false;
    // With no user, ok stays false, so a missing user and an id that is not a number end in the
    // same error.
    const qint64 userId = user ? user->id().trimmed().toLongLong(&ok) : 0;
    if (!ok)
        throw ChatGroupInviteStateError(QStringLiteral("当前用户信息尚未恢复"));
    data.currentUserId = userId;

    if (data.canUseManagedGroupSources()) {
        QList<ChatGroupSummary> managed = co_await collectManagedChatGroups(repository, creation);
        // The target group is no source of invitees for itself.
        managed.removeIf([groupId](const ChatGroupSummary &g) { return g.id == groupId; });
        data.managedGroups = std::move(managed);
    }
    co_return data;
}

} // namespace orvat
